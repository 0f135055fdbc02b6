# The window-shape control from Python: created by its programmatic name,
# its one method and its (empty) event interface. Shaping needs a form to
# hold the control; a control on none says so.
import pytest

import automation
from conftest import client_origin, pixel, read_png, register


@pytest.fixture
def cutout():
    register("lib/CutoutBoxLib.ocx")
    return automation.Dispatch("CutoutBoxLib.cutoutBox")


def test_make_needs_a_form(cutout):
    with pytest.raises(automation.AutomationError) as caught:
        cutout.Make(0, 0, 0, 200, 100)
    assert caught.value.number == 91
    # The corner sizes are optional; by name too.
    with pytest.raises(automation.AutomationError) as caught:
        cutout.Make(controlshape=1, shpleft=0, shptop=0, shpwidth=300, shpheight=200,
                    roundedrectwidth=20)
    assert caught.value.number == 91


def test_events_connect_to_the_empty_event_interface():
    register("lib/CutoutBoxLib.ocx")

    class Events:
        pass

    control = automation.DispatchWithEvents("CutoutBoxLib.cutoutBox", Events)
    assert "Make" in dir(control)


DESKTOP = bytes((0, 128, 128))   # what shows where the window is cut away


# Make's arguments, points of the window (pixels, frame included) the shape
# keeps and points it cuts away.
@pytest.mark.parametrize("args, kept, cut", [
    ((0, 0, 0, 200, 100), [(100, 50), (2, 50), (197, 50), (100, 1)],
     [(0, 0), (199, 0), (0, 99), (199, 99), (250, 50), (100, 150)]),
    ((1, 0, 0, 300, 200), [(0, 0), (299, 0), (0, 199), (299, 199)],     # corners of size 0
     [(300, 100), (100, 200), (350, 250)]),
    ((2, 50, 50, 100, 100), [(49, 100), (150, 100), (100, 49), (100, 150), (0, 0), (399, 299)],
     [(50, 50), (149, 149), (100, 100), (50, 149), (149, 50)]),
    ((3, 0, 0, 10, 10), [(0, 0), (100, 100), (399, 299)], []),        # no such shape
], ids=["ellipse", "rounded-without-corners", "hole", "shape-3"])
def test_on_a_form_the_shape_cuts_the_forms_picture_and_clicks(tmp_path, args, kept, cut):
    register("lib/CutoutBoxLib.ocx")
    register("lib/deskform.dll")
    form = automation.Dispatch("Desk.Form")
    form.Width, form.Height = 6000, 4500           # 400 x 300 pixels
    cutout = form.Controls.Add("CutoutBoxLib.cutoutBox", "cutoutBox1")
    cutout.Visible = False
    form.Show()
    form.SaveAsPng(str(tmp_path / "before.png"))
    cutout.Make(*args)
    form.SaveAsPng(str(tmp_path / "after.png"))
    before, after = read_png(tmp_path / "before.png"), read_png(tmp_path / "after.png")
    assert after[:2] == (400, 300)
    # The client area, where a click that the shape keeps reaches the form.
    border, caption = client_origin(form)
    in_client = lambda x, y: border <= x < 400 - border and caption <= y < 300 - border
    for x, y in kept:
        assert pixel(after, x, y) == pixel(before, x, y), "(%d, %d) kept" % (x, y)
        assert form.ClickAt(x, y) == in_client(x, y), "(%d, %d) takes the click" % (x, y)
    for x, y in cut:
        assert pixel(after, x, y) == DESKTOP, "(%d, %d) cut away" % (x, y)
        assert not form.ClickAt(x, y), "(%d, %d) lets the click through" % (x, y)
