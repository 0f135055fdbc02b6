# Fixtures of the automation module's tests: every test runs under its own
# platform root (a fresh registry), and registers the component libraries
# it uses with the suite's regsvr32, as a person would.
import os
import pathlib
import subprocess

import pytest

BUILD = pathlib.Path(os.environ.get("SUITE_BUILD_DIR",
                                    pathlib.Path(__file__).resolve().parents[2] / "build"))


@pytest.fixture(autouse=True)
def platform_root(tmp_path, monkeypatch):
    root = tmp_path / "root"
    root.mkdir()
    monkeypatch.setenv("DESKSUITE_ROOT", str(root))
    return root


def register(library):
    """Registers a component library (a path under the build folder)."""
    path = BUILD / library
    assert path.exists(), "build %s first" % path
    done = subprocess.run([str(BUILD / "bin" / "regsvr32"), "/s", str(path)], timeout=60)
    assert done.returncode == 0, "regsvr32 failed for %s" % path


@pytest.fixture
def probe_registered():
    register("lib/probe.dll")


@pytest.fixture
def unraisable(monkeypatch):
    """Collects what Python reports as unraisable (exceptions raised by
    event handlers and host functions that a component called)."""
    import sys
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", lambda info: seen.append(info))
    return seen
