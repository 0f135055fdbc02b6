# Fixtures of the automation module's tests: every test runs under its own
# platform root (a fresh registry), and registers the component libraries
# it uses with the suite's regsvr32, as a person would.
import contextlib
import os
import pathlib
import subprocess
import sys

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


@contextlib.contextmanager
def _reported():
    seen = []
    previous = sys.unraisablehook
    sys.unraisablehook = seen.append
    try:
        yield seen
    finally:
        sys.unraisablehook = previous


@pytest.fixture
def unraisable():
    """`with unraisable() as seen:` collects what Python reports as
    unraisable within the block (exceptions of event handlers and host
    functions that a component called, on any thread). pytest installs its
    own hook for each test, so the block installs this one inside the test."""
    return _reported
