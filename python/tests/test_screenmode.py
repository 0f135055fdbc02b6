# The screen-mode control from Python: the wanted mode as texts, Value to
# apply it, the recorded mode in the platform root's registry, and the error
# box of an unsupported mode (answered without a display on standard error).
import pytest

import automation
from conftest import register


@pytest.fixture
def screen():
    register("lib/ScreenMode.ocx")
    return automation.Dispatch("ScreenModeLib.ScreenMode")


def test_a_supported_mode_is_switched_and_recorded(screen, platform_root, capfd):
    assert screen.Screen_Width == "1024"
    assert screen.Screen_Height == "768"
    screen.Screen_Width = "800"
    screen.Screen_Height = "600"
    screen.Value = True
    assert screen.Value is False
    registry = (platform_root / "registry.txt").read_text()
    assert '"PelsWidth"="800"' in registry
    assert '"PelsHeight"="600"' in registry
    assert "[message box]" not in capfd.readouterr().err


def test_an_unsupported_mode_shows_one_error_box(screen, platform_root, capfd):
    screen.Screen_Width = "123"
    screen.Screen_Height = "45"
    screen.Value = True
    err = capfd.readouterr().err
    assert err.count("[message box]") == 1
    assert "[message box] Error\nDisplay Settings Error\rMode is not supported !" in err
    registry = platform_root / "registry.txt"
    assert not registry.exists() or "PelsWidth" not in registry.read_text()


def test_key_press_event_is_declared():
    register("lib/ScreenMode.ocx")
    heard = []

    class Events:
        def OnKeyPress(self, KeyAscii):
            heard.append(KeyAscii)

    control = automation.DispatchWithEvents("ScreenModeLib.ScreenMode", Events)
    control.Enabled = False
    assert control.Enabled is False
    control.Refresh()
    assert heard == []


def test_on_a_form_keys_raise_key_press_and_value_applies_the_mode(platform_root):
    register("lib/ScreenMode.ocx")
    register("lib/deskform.dll")
    heard = []

    class Events:
        def OnKeyPress(self, KeyAscii):
            heard.append(KeyAscii)

    form = automation.Dispatch("Desk.Form")
    screen = form.Controls.Add("ScreenModeLib.ScreenMode", "ScreenMode1")
    handler = automation.WithEvents(screen, Events)
    form.Show()
    form.Click(screen)
    form.Type("8x")
    assert heard == [ord("8"), ord("x")]
    screen.Screen_Width, screen.Screen_Height = "800", "600"
    screen.Value = True
    registry = (platform_root / "registry.txt").read_text()
    assert '"PelsWidth"="800"' in registry and '"PelsHeight"="600"' in registry
    assert screen.Name == "ScreenMode1" and screen.Value is False
    del handler
