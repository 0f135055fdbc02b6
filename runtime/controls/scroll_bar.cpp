// The scroll bar controls' value, keys and painting.
#include "runtime/controls/scroll_bar.h"

#include <algorithm>

#include "runtime/classic.h"

namespace runtime {

using namespace platform;

// Keeps a value between two ends that may stand in either order, and draws the thumb in proportion
// to it. Keys, steps and changes of the range all reach SetValue, the one place that checks the
// range, stores the value and raises Change. The two derived classes add only a direction and a
// starting size.
ScrollBar::ScrollBar(Form& form, std::u16string name, int16_t index, bool horizontal)
    : Control(form, std::move(name), index), horizontal_(horizontal) {}

HScrollBar::HScrollBar(Form& form, std::u16string name, int16_t index)
    : ScrollBar(form, std::move(name), index, true) {
    // The size is in twips: at 15 twips a pixel this is 81 x 17 pixels.
    Move(0, 0, 1215, 255);
}

VScrollBar::VScrollBar(Form& form, std::u16string name, int16_t index)
    : ScrollBar(form, std::move(name), index, false) {
    Move(0, 0, 255, 1215);
}

void ScrollBar::SetMin(int16_t value) {
    min_ = value;
    Clamp();
}

void ScrollBar::SetMax(int16_t value) {
    max_ = value;
    Clamp();
}

// The clamped value always passes SetValue's check, so its status can be dropped. Refresh is
// needed even when the value stays, because the thumb's place depends on both ends.
void ScrollBar::Clamp() {
    int16_t low = std::min(min_, max_), high = std::max(min_, max_);
    (void)SetValue(std::clamp(value_, low, high));
    Refresh();
}

host::Status ScrollBar::SetValue(int16_t value) {
    // The ends are ordered first because Min may be the larger.
    if (value < std::min(min_, max_) || value > std::max(min_, max_)) {
        return host::RuntimeError(host::kErrInvalidPropertyValue);
    }
    if (value == value_) return {};
    // Stored before Change is raised, so a handler reads the new value.
    value_ = value;
    Refresh();
    Raise(events.Change);
    return {};
}

host::Status ScrollBar::SetSmallChange(int16_t value) {
    if (value < 1) return host::RuntimeError(host::kErrInvalidPropertyValue);
    smallChange_ = value;
    return {};
}

host::Status ScrollBar::SetLargeChange(int16_t value) {
    if (value < 1) return host::RuntimeError(host::kErrInvalidPropertyValue);
    largeChange_ = value;
    return {};
}

// With Min 100 and Max 0, a step of 10 from 50 gives 40. The sum is made in 32 bits and clamped
// before it is narrowed: 32760 + 100 becomes 32767 instead of wrapping.
void ScrollBar::Step(int32_t steps) {
    int32_t toward = max_ >= min_ ? 1 : -1;
    int32_t next = int32_t(value_) + steps * toward;
    (void)SetValue(int16_t(std::clamp<int32_t>(next, std::min(min_, max_), std::max(min_, max_))));
}

bool ScrollBar::OnKey(int16_t keyCode, int16_t) {
    switch (keyCode) {
        case vbKeyRight:
        case vbKeyDown: Step(smallChange_); return true;
        case vbKeyLeft:
        case vbKeyUp: Step(-smallChange_); return true;
        case vbKeyPageDown: Step(largeChange_); return true;
        case vbKeyPageUp: Step(-largeChange_); return true;
        // Home goes to Min and End to Max, even when Min is the larger number.
        case vbKeyHome: (void)SetValue(min_); return true;
        case vbKeyEnd: (void)SetValue(max_); return true;
        default: return false;
    }
}

void ScrollBar::Paint(HDC dc, int width, int height) {
    RECT bar{0, 0, width, height};
    bool enabled = EffectivelyEnabled();
    int track = classic::ScrollTrackLength(bar, horizontal_);
    int thumb = std::min(horizontal_ ? height : width, track);
    int offset = 0;
    // Equal ends would divide by zero; the thumb then stays at the start.
    if (max_ != min_) {
        // With 84 pixels of free track, Min 100, Max 0 and value 75, this is 84 * -25 / -100 = 21:
        // both differences are negative, so the offset is not.
        offset = int((int64_t(track - thumb) * (value_ - min_)) / (int32_t(max_) - min_));
    }
    // A disabled bar is given a thumb length of 0.
    classic::ScrollBar(dc, bar, horizontal_, enabled, offset, enabled ? thumb : 0);
}

}  // namespace runtime
