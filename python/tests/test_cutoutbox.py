# The window-shape control from Python: created by its programmatic name,
# its one method and its (empty) event interface. Shaping needs a form to
# hold the control; a control on none says so.
import pytest

import automation
from conftest import register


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
