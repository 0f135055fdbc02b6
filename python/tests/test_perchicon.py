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
