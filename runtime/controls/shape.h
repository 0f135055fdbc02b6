// The shape control: a rectangle, square, oval, circle or rounded rectangle
// or square, with a border in one of the border styles, an optional opaque
// background and a solid or hatched fill. It takes no focus and raises no
// events of its own.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include "host/errors.h"
#include "runtime/control.h"
#include "runtime/controls/outline.h"

namespace runtime {

class Shape : public Control {
  public:
    // The Shape property.
    enum Kind : int16_t {
        vbShapeRectangle = 0,
        vbShapeSquare = 1,
        vbShapeOval = 2,
        vbShapeCircle = 3,
        vbShapeRoundedRectangle = 4,
        vbShapeRoundedSquare = 5,
    };
    // The FillStyle property: solid, transparent, then the hatches.
    enum Fill : int16_t {
        vbFSSolid = 0,
        vbFSTransparent = 1,
        vbHorizontalLine = 2,
        vbVerticalLine = 3,
        vbUpwardDiagonal = 4,
        vbDownwardDiagonal = 5,
        vbCross = 6,
        vbDiagonalCross = 7,
    };

    Shape(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "Shape"; }

    int16_t ShapeKind() const { return kind_; }
    // Error 380 "Invalid property value" outside 0 to 5.
    host::Status SetShapeKind(int16_t kind);
    int16_t BackStyle() const { return backStyle_; }  // 0 transparent, 1 opaque
    host::Status SetBackStyle(int16_t style);
    platform::OLE_COLOR BorderColor() const { return borderColor_; }
    void SetBorderColor(platform::OLE_COLOR color) { Assign(borderColor_, color); }
    int16_t BorderStyle() const { return borderStyle_; }
    // Error 380 outside 0 to 6.
    host::Status SetBorderStyle(int16_t style);
    int16_t BorderWidth() const { return borderWidth_; }
    // Error 380 outside 1 to 8192.
    host::Status SetBorderWidth(int16_t width);
    platform::OLE_COLOR FillColor() const { return fillColor_; }
    void SetFillColor(platform::OLE_COLOR color) { Assign(fillColor_, color); }
    int16_t FillStyle() const { return fillStyle_; }
    // Error 380 outside 0 to 7.
    host::Status SetFillStyle(int16_t style);

    void Paint(platform::HDC dc, int width, int height) override;

  private:
    int16_t kind_ = vbShapeRectangle, backStyle_ = 0, borderStyle_ = 1, borderWidth_ = 1,
            fillStyle_ = vbFSTransparent;
    platform::OLE_COLOR borderColor_ = vbWindowText, fillColor_ = 0;
};

}  // namespace runtime
