# The level gauge from Python: created by its programmatic name, its
# setters' rules, the repair a paint makes, and the font shared or copied.
import pytest

import automation
from conftest import register


@pytest.fixture
def gauge():
    register("lib/fillGauge.ocx")
    return automation.Dispatch("fillGauge.fillGauge")


def test_defaults(gauge):
    assert (gauge.MinimalValue, gauge.CurrentValue, gauge.NormalZoneValue,
            gauge.DangerZoneValue) == (0, 20, 27, 40)
    assert (gauge.BarStyle, gauge.BarSegmentSize, gauge.Text) == (1, 2, "Value = @C")
    assert gauge.Font.Name == "MS Sans Serif" and gauge.Font.Bold


@pytest.mark.parametrize("style, size, stored", [(3, 7, 7), (3, 1, 2), (2, 7, 20), (1, 7, 2)])
def test_the_segment_size_follows_the_style(gauge, style, size, stored):
    gauge.BarStyle = style
    assert gauge.BarSegmentSize == 2
    gauge.BarSegmentSize = size
    assert gauge.BarSegmentSize == stored


def test_values_are_held_as_set_until_a_paint(gauge):
    gauge.MinimalValue = 50
    gauge.CurrentValue = -3
    assert (gauge.MinimalValue, gauge.CurrentValue) == (50, -3)


def test_the_font_is_the_controls_own(gauge):
    font = gauge.Font
    font.Size = 14
    assert gauge.Font.Size == 14          # the object the control holds
    gauge.Font = None
    assert gauge.Font is None


def test_on_a_form_stepped_from_minimum_to_maximum(tmp_path):
    register("lib/fillGauge.ocx")
    register("lib/deskform.dll")
    form = automation.Dispatch("Desk.Form")
    gauge = form.Controls.Add("fillGauge.fillGauge", "Level")
    gauge.Left, gauge.Top, gauge.Width, gauge.Height = 240, 240, 1500, 3000
    assert gauge.Name == "Level" and gauge.BarStyle == 1   # container's and own members
    form.Show()
    pictures = []
    for value in range(0, 41, 10):
        gauge.CurrentValue = value
        path = tmp_path / ("level_%d.png" % value)
        form.SaveAsPng(str(path))
        pictures.append(path.read_bytes())
    assert len(set(pictures)) == len(pictures)   # every step shows differently


# Every property the gauge persists, each away from its default.
PERSISTED = {
    "MinimalValue": -5, "CurrentValue": 33, "NormalZoneValue": 21, "DangerZoneValue": 90,
    "BarStyle": 3, "BarOrientation": 2, "BarSegmentSize": 7, "BackgroundColor": 0x102030,
    "ActiveNormalZoneColor": 0x00AA00, "UnActiveNormalZoneColor": 0x004400,
    "ActiveDangerZoneColor": 0x0000AA, "UnActiveDangerZoneColor": 0x000044, "BorderStyle": 1,
    "BarOffsetLeft": 4, "BarOffsetTop": 6, "BarOffsetRight": 8, "BarOffsetBottom": 12,
    "Text": 'Level "@C" of @D', "TextAlignment": 9,
}
FONT = {"Name": "Arial", "Size": 13.5, "Bold": False, "Italic": True, "Underline": True,
        "Strikethrough": True}


def test_the_property_bag_round_trips_through_a_form_file(tmp_path):
    register("lib/fillGauge.ocx")
    register("lib/deskform.dll")
    form = automation.Dispatch("Desk.Form")
    gauge = form.Controls.Add("fillGauge.fillGauge", "Level")
    for name, value in PERSISTED.items():
        setattr(gauge, name, value)
    for name, value in FONT.items():
        setattr(gauge.Font, name, value)
    saved = tmp_path / "gauge.frm"
    form.SaveFile(str(saved))
    again = automation.LoadForm(str(saved))
    loaded = again.Controls("Level")
    assert {name: getattr(loaded, name) for name in PERSISTED} == PERSISTED
    assert {name: getattr(loaded.Font, name) for name in FONT} == FONT
    assert (loaded.Left, loaded.Width) == (gauge.Left, gauge.Width)
    resaved = tmp_path / "again.frm"
    again.SaveFile(str(resaved))
    assert resaved.read_bytes() == saved.read_bytes()
