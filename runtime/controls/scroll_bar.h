// The horizontal and vertical scroll bar controls: a Value between Min and
// Max (Min may be the larger), moved by SmallChange with the arrow keys and
// by LargeChange with the page keys, Home and End to the ends; every change
// of Value raises Change. Painted with the arrows, the dithered track and a
// square thumb at the value's place.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include "host/errors.h"
#include "runtime/control.h"

namespace runtime {

class ScrollBar : public Control {
  public:
    int16_t Min() const { return min_; }
    int16_t Max() const { return max_; }
    // Any value; Value is moved into the new range (raising Change).
    void SetMin(int16_t value);
    void SetMax(int16_t value);
    int16_t Value() const { return value_; }
    // Raises Change when the value changes. Error 380 "Invalid property
    // value" outside Min to Max.
    host::Status SetValue(int16_t value);
    int16_t SmallChange() const { return smallChange_; }
    int16_t LargeChange() const { return largeChange_; }
    // Error 380 outside 1 to 32767.
    host::Status SetSmallChange(int16_t value);
    host::Status SetLargeChange(int16_t value);

    bool Horizontal() const { return horizontal_; }
    bool Focusable() const override { return true; }
    bool OnKey(int16_t keyCode, int16_t shift) override;
    void Paint(platform::HDC dc, int width, int height) override;

  protected:
    ScrollBar(Form& form, std::u16string name, int16_t index, bool horizontal);

  private:
    // Moves the value `steps` toward Max (negative: toward Min), stopping at
    // the ends.
    void Step(int32_t steps);
    void Clamp();
    bool horizontal_;
    int16_t min_ = 0, max_ = 32767, value_ = 0, smallChange_ = 1, largeChange_ = 1;
};

class HScrollBar : public ScrollBar {
  public:
    HScrollBar(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "HScrollBar"; }
};

class VScrollBar : public ScrollBar {
  public:
    VScrollBar(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "VScrollBar"; }
};

}  // namespace runtime
