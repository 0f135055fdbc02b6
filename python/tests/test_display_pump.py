# The module's pump driving real windows: a form shown on an X server (Xvfb,
# started here on a display it picks itself, with a private session bus, both
# stopped by process id), closed through its window's close button as a
# window manager sends it (WM_DELETE_WINDOW), ends PumpMessages() without a
# time-out after QueryUnload and Unload ran.
import ctypes
import os
import signal
import struct
import subprocess

import pytest

import automation
from conftest import register

WATCHDOG = 30  # seconds the pump may take before the test fails
XCB_CLIENT_MESSAGE = 33


def _spawn_announcing(arguments):
    """Starts a program that writes one line once it is ready to the pipe
    whose descriptor replaces "{fd}"; the process and that line."""
    read, write = os.pipe()
    arguments = [a.replace("{fd}", str(write)) for a in arguments]
    # A sanitizer run preloads its run time into this interpreter; the
    # servers and the programs they start (the keymap compiler) go without.
    environment = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    process = subprocess.Popen(arguments, pass_fds=(write,), env=environment)
    os.close(write)
    with os.fdopen(read) as announced:
        line = announced.readline().strip()
    return process, line


def _stop(process):
    process.terminate()
    process.wait(timeout=10)


@pytest.fixture(scope="module")
def display():
    """A private X server and session bus for the module's windows; the
    platform's display starts with the first window shown."""
    server, number = _spawn_announcing(["Xvfb", "-displayfd", "{fd}", "-noreset", "-nolisten",
                                        "tcp", "-screen", "0", "1024x768x24"])
    bus, address = _spawn_announcing(["dbus-daemon", "--session", "--nofork",
                                      "--print-address={fd}"])
    if not number or not address:
        _stop(bus)
        _stop(server)
    assert number, "Xvfb did not start (is the xvfb package installed?)"
    assert address, "dbus-daemon did not start"
    saved = {k: os.environ.get(k) for k in ("DISPLAY", "DESKSUITE_HEADLESS",
                                             "DBUS_SESSION_BUS_ADDRESS")}
    os.environ["DISPLAY"] = ":" + number
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    os.environ.pop("DESKSUITE_HEADLESS", None)
    yield os.environ["DISPLAY"]
    for key, value in saved.items():
        if value is None:
            os.environ.pop(key, None)
        else:
            os.environ[key] = value
    _stop(bus)
    _stop(server)


class XConnection:
    """Just enough of an X client (libxcb through ctypes) to send a window
    what a window manager's close button sends."""

    def __init__(self, name):
        self.xcb = ctypes.CDLL("libxcb.so.1")
        self.xcb.xcb_connect.restype = ctypes.c_void_p
        self.xcb.xcb_intern_atom_reply.restype = ctypes.POINTER(ctypes.c_uint32 * 3)
        self.c = ctypes.c_void_p(self.xcb.xcb_connect(name.encode(), None))
        assert self.xcb.xcb_connection_has_error(self.c) == 0, "cannot connect to " + name

    def close(self):
        self.xcb.xcb_disconnect(self.c)

    def atom(self, name):
        cookie = self.xcb.xcb_intern_atom(self.c, 0, len(name), name.encode())
        reply = self.xcb.xcb_intern_atom_reply(self.c, ctypes.c_uint(cookie), None)
        assert reply, "no atom " + name
        atom = reply.contents[2]  # after type, sequence and length: the atom
        ctypes.CDLL(None).free(reply)
        return atom

    def delete_window(self, window):
        event = struct.pack("<BBHII5I", XCB_CLIENT_MESSAGE, 32, 0, window,
                            self.atom("WM_PROTOCOLS"), self.atom("WM_DELETE_WINDOW"), 0, 0, 0, 0)
        self.xcb.xcb_send_event(self.c, 0, window, 0, event)
        self.xcb.xcb_flush(self.c)


def x_window_of(hwnd):
    """The X window the loaded display backend shows a window as (0 for none)."""
    backend = ctypes.CDLL("libdeskx11.so", mode=os.RTLD_NOLOAD | os.RTLD_NOW)
    backend.DeskX11WindowId.restype = ctypes.c_uint32
    backend.DeskX11WindowId.argtypes = [ctypes.c_void_p]
    return backend.DeskX11WindowId(hwnd)


@pytest.fixture
def watchdog():
    """Fails a pump that never returns: the alarm raises inside it."""
    def expired(signum, frame):
        raise TimeoutError("PumpMessages did not return within %d s" % WATCHDOG)
    previous = signal.signal(signal.SIGALRM, expired)
    signal.alarm(WATCHDOG)
    yield
    signal.alarm(0)
    signal.signal(signal.SIGALRM, previous)


def test_the_pump_returns_once_the_last_form_is_closed_by_its_close_button(display, watchdog):
    register("lib/deskform.dll")
    log = []

    class FormEvents:
        def OnQueryUnload(self, Cancel, UnloadMode):
            log.append("QueryUnload")
            return 0

        def OnUnload(self, Cancel):
            log.append("Unload")
            return 0

    form = automation.DispatchWithEvents("Desk.Form", FormEvents)
    form.Show()
    window = x_window_of(form.hWnd)
    assert window != 0, "the form has no X window"
    x = XConnection(display)
    try:
        x.delete_window(window)
        assert automation.PumpMessages() is True
    finally:
        x.close()
    assert log == ["QueryUnload", "Unload"]
    assert not form.Visible
