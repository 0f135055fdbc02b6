# Fixtures of the automation module's tests: every test runs under its own
# platform root (a fresh registry), and registers the component libraries
# it uses with the suite's regsvr32, as a person would. Also the helpers the
# picture and click tests share: reading a form's PNG, one of its pixels,
# and where the form's client area starts.
import contextlib
import os
import pathlib
import struct
import subprocess
import sys
import zlib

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


def read_png(path):
    """The pixels of an 8-bit RGB PNG as the suite writes it (rows filtered
    with None or Sub): (width, height, bytes)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 2)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows = zlib.decompress(idat), width * 3, []
    for y in range(height):
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        kind = raw[y * (stride + 1)]
        assert kind in (0, 1), "filter %d" % kind
        if kind == 1:
            for x in range(3, stride):
                line[x] = (line[x] + line[x - 3]) & 0xFF
        rows.append(bytes(line))
    return width, height, b"".join(rows)


def pixel(picture, x, y):
    """The RGB bytes of one pixel of a picture `read_png` read."""
    width, height, pixels = picture
    return pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]


def client_origin(form):
    """The client area's top-left corner in pixels of the window."""
    frame = (form.Width - form.ScaleWidth) // 15 // 2
    return frame, (form.Height - form.ScaleHeight) // 15 - frame
