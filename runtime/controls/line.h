// The line control: a line between two points of its container (X1, Y1)
// and (X2, Y2), in twips, both ends drawn, in one of the border styles. The
// control's rectangle is the box around the line and its border; moving the
// control moves both ends. It takes no focus and raises no events.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include "host/errors.h"
#include "runtime/control.h"
#include "runtime/controls/outline.h"

namespace runtime {

class Line : public Control {
  public:
    Line(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "Line"; }

    int32_t X1() const { return x1_; }
    int32_t Y1() const { return y1_; }
    int32_t X2() const { return x2_; }
    int32_t Y2() const { return y2_; }
    void SetX1(int32_t v) { SetEnds(v, y1_, x2_, y2_); }
    void SetY1(int32_t v) { SetEnds(x1_, v, x2_, y2_); }
    void SetX2(int32_t v) { SetEnds(x1_, y1_, v, y2_); }
    void SetY2(int32_t v) { SetEnds(x1_, y1_, x2_, v); }
    void SetEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    platform::OLE_COLOR BorderColor() const { return borderColor_; }
    void SetBorderColor(platform::OLE_COLOR color) { Assign(borderColor_, color); }
    int16_t BorderStyle() const { return borderStyle_; }
    // Error 380 "Invalid property value" outside 0 to 6.
    host::Status SetBorderStyle(int16_t style);
    int16_t BorderWidth() const { return borderWidth_; }
    // Error 380 outside 1 to 8192.
    host::Status SetBorderWidth(int16_t width);

    // Shifts both ends by the change of Left and Top; the size follows the
    // ends and is not set.
    void Move(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void Paint(platform::HDC dc, int width, int height) override;

  private:
    // Sets the control's rectangle around the ends and the border.
    void Fit();
    int32_t x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    platform::OLE_COLOR borderColor_ = vbWindowText;
    int16_t borderStyle_ = 1, borderWidth_ = 1;
};

}  // namespace runtime
