# The resize helpers from Python on a form built by programmatic names: the
# controls follow the form by their ratios, and the form stops at its
# limits until the limits object goes.
import gc

import automation
from conftest import register


def make_form():
    register("lib/deskform.dll")
    register("lib/fitkit.dll")
    form = automation.Dispatch("Desk.Form")
    form.Width, form.Height = 6000, 4000
    button = form.Controls.Add("VB.CommandButton", "cmdOk")
    button.Left, button.Top, button.Width, button.Height = 100, 200, 1000, 500
    return form, button


def test_controls_follow_the_form_by_their_ratios():
    form, button = make_form()
    layout = automation.Dispatch("FitKit.ResizableControls")
    layout.Reference = form
    assert (layout.RefWidth, layout.RefHeight) == (6000, 4000)
    layout.Add(button, 0.5, 0, 1)            # half the growth moves it, all of it widens it
    form.Width = 7000
    layout.Resize()                           # the sizes are read from the reference
    assert (button.Left, button.Top, button.Width, button.Height) == (600, 200, 2000, 500)
    layout.Resize(True, 9000, 6000)           # sizes given: the reference is not read
    assert (button.Left, button.Width, layout.RefWidth) == (1600, 4000, 9000)


def test_the_form_stops_at_its_limits_until_the_limits_go():
    form, _ = make_form()
    form.Show()
    limits = automation.Dispatch("FitKit.TrackSizeObject")
    limits.MinWidth = 3007                    # 200 pixels at 15 twips per pixel
    limits.Capture(form.hWnd)
    limits.MinWidth = 3007                    # a capture switches the limits off
    form.Width = 1500
    assert form.Width == 3000
    del limits
    gc.collect()
    form.Width = 1500
    assert form.Width == 1500
