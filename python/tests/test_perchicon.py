# The notification-area icon from Python: the tip and the icon's life in the
# notification area, as the platform root's notifyarea.txt shows it, and
# the control's events connected.
import pytest

import automation
from conftest import register


@pytest.fixture
def tray():
    register("lib/PerchIcon.ocx")
    return automation.Dispatch("PerchIcon.sysTray")


def area(root):
    path = root / "notifyarea.txt"
    return path.read_text(encoding="utf-8").splitlines() if path.exists() else []


def test_the_icon_comes_and_goes_with_its_tip(tray, platform_root):
    tray.TrayTip = "x" * 70
    tray.ShowIcon()
    lines = area(platform_root)
    assert len(lines) == 1
    window, ident, callback, icon, tip = lines[0].split(" ", 4)
    assert (ident, callback, icon) == ("1", "512", "0")    # no picture set: no handle
    assert tip == "x" * 63                                 # the tip field holds 63
    assert tray.TrayTip == "x" * 70
    tray.TrayTip = "Café"
    assert area(platform_root)[0].endswith(" Café")
    tray.HideIcon()
    assert area(platform_root) == []
    tray.HideIcon()                                        # refused by the shell, not reported


def test_show_icon_checks_its_index(tray):
    with pytest.raises(automation.AutomationError) as caught:
        tray.ShowIcon(5)
    assert caught.value.number == 340


def test_events_connect():
    register("lib/PerchIcon.ocx")

    class Events:
        def OnClick(self):
            pass

        def OnMouseMove(self, Button, Shift, X, Y):
            pass

    control = automation.DispatchWithEvents("PerchIcon.sysTray", Events)
    control.ShowAboutBox()
    assert control.TrayIcon1 is None


# The shell's mouse messages on the icon (the number where X would be) and
# what the control raises for each, besides MouseMove.
WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK = 0x200, 0x201, 0x202, 0x203
WM_RBUTTONUP, WM_RBUTTONDBLCLK = 0x205, 0x206


@pytest.fixture
def tray_on_form(platform_root):
    """A sysTray placed on a shown Desk.Form, its events recorded in
    `heard`, and the shell played by the probe."""
    for library in ("lib/PerchIcon.ocx", "lib/deskform.dll", "lib/probe.dll"):
        register(library)
    heard = []

    class Events:
        def OnClick(self):
            heard.append("Click")

        def OnDblClick(self):
            heard.append("DblClick")

        def OnRightClick(self):
            heard.append("RightClick")

        def OnRightDblClick(self):
            heard.append("RightDblClick")

        def OnMouseMove(self, Button, Shift, X, Y):
            heard.append(("MouseMove", Button, Shift, X, Y))

    form = automation.Dispatch("Desk.Form")
    tray = form.Controls.Add("PerchIcon.sysTray", "sysTray1")
    handler = automation.WithEvents(tray, Events)
    form.Show()
    shell = automation.Dispatch("ProbeLib.Probe")
    yield form, tray, shell, heard
    tray.HideIcon()
    del handler


def icon_of(root):
    window, ident = area(root)[0].split(" ")[:2]
    return int(window), int(ident)


def moved(number):
    # The control's window hears the number in pixels, so X is in twips; the
    # icon's identifier 1 stands where the button flags would, so Button is 1.
    return ("MouseMove", 1, 0, number * 15.0, 0.0)


def test_on_a_form_a_click_on_the_icon_raises_move_click_move(tray_on_form, platform_root):
    form, tray, shell, heard = tray_on_form
    assert tray.Name == "sysTray1" and tray.TrayTip == "sysTray1"   # first placement: its name
    tray.ShowIcon()
    window, ident = icon_of(platform_root)
    assert shell.ShellMouse(window, ident, WM_LBUTTONDOWN)
    assert shell.ShellMouse(window, ident, WM_LBUTTONUP)
    assert heard == [moved(WM_LBUTTONDOWN), "Click", moved(WM_LBUTTONUP)]


@pytest.mark.parametrize("number, raised", [
    (WM_MOUSEMOVE, []),
    (WM_LBUTTONDOWN, []),
    (WM_LBUTTONUP, ["Click"]),
    (WM_LBUTTONDBLCLK, ["DblClick"]),
    (WM_RBUTTONUP, ["RightClick"]),
    (WM_RBUTTONDBLCLK, ["RightDblClick"]),
])
def test_on_a_form_each_mouse_message_raises_its_event(tray_on_form, platform_root, number, raised):
    form, tray, shell, heard = tray_on_form
    tray.ShowIcon(0)
    assert shell.ShellMouse(*icon_of(platform_root), number)
    assert heard == raised + [moved(number)]


def test_on_a_form_a_hidden_icon_hears_nothing(tray_on_form, platform_root):
    form, tray, shell, heard = tray_on_form
    tray.ShowIcon()
    window, ident = icon_of(platform_root)
    tray.HideIcon()
    assert not shell.ShellMouse(window, ident, WM_LBUTTONUP)
    assert heard == []
