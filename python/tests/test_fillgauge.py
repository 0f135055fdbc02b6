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
