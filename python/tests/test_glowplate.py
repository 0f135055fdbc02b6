# The seven-segment display from Python: created by its programmatic name,
# its properties and setters' checks, and the show mask as lists.
import pytest

import automation
from conftest import register


@pytest.fixture
def plate():
    register("lib/glowPlate.ocx")
    return automation.Dispatch("glowPlate.glowPlate")


def test_defaults_and_a_text_laid_out_into_cells(plate):
    assert (plate.DigitsTotal, plate.DigitsAfterComma, plate.Text) == (8, 2, "0")
    plate.Text = "-12.5"
    # _ _ _ - 1 2. 5 0
    assert plate.GetShowMask(None, 8) == [0, 0, 0, 0x08, 0x24, 0x5D | 0x80, 0x6B, 0x77]


@pytest.mark.parametrize("prop, value, back", [
    ("DigitsTotal", 33, 8),          # rejected: the host sees success, the value stays
    ("DigitsTotal", 0, 0),
    ("DigitsAfterComma", 9, 2),      # above DigitsTotal
    ("Thickness", 4, 5),             # always odd
    ("Height", -4, -3),
    ("BackColor", 0x8000000F - (1 << 32), 0x8000000F - (1 << 32)),  # a system colour, as a long
])
def test_setters_accept_clamp_or_ignore(plate, prop, value, back):
    setattr(plate, prop, value)
    assert getattr(plate, prop) == back


def test_show_mask_takes_a_list_and_gives_the_entries_back_as_a_list(plate):
    plate.SetShowMask(list(range(0x100, 0x100 + 40)), 40)
    assert plate.GetShowMask(None, 32) == list(range(0x100, 0x120))
    plate.SetShowMask((0x7F, 0x80), 2)                     # a tuple will do
    assert plate.GetShowMask([], 4) == [0x7F, 0x80, 0, 0]
    assert plate.GetShowMask(pBuffer=None, lBufferSize=1) == [0x7F]
    assert plate.GetShowMask(None, 0) is None              # nothing written back
    plate.Thickness = 7                    # appearance keeps the pattern
    assert plate.GetShowMask(None, 1)[0] == 0x7F
    plate.Text = "1"                       # the text replaces it
    assert plate.GetShowMask(None, 1)[0] == 0


def test_a_show_mask_that_is_not_numbers_is_an_error(plate):
    with pytest.raises(automation.AutomationError) as error:
        plate.SetShowMask("abc", 3)
    assert error.value.number == 13


def test_show_mask_comes_back_as_a_list_through_a_control_on_a_form():
    # The control object on a form describes the control's own members, so
    # the buffer declared as an array by reference comes back here too.
    register("lib/glowPlate.ocx")
    register("lib/deskform.dll")
    form = automation.Dispatch("Desk.Form")
    plate = form.Controls.Add("glowPlate.glowPlate.1", "plate1")
    plate.Text = "-12.5"
    assert plate.GetShowMask(None, 8) == [0, 0, 0, 0x08, 0x24, 0x5D | 0x80, 0x6B, 0x77]
