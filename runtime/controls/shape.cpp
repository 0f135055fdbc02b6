// The shape control's properties and painting.
#include "runtime/controls/shape.h"

#include <algorithm>
#include <cmath>

#include "runtime/controls/outline.h"

namespace runtime {

using namespace platform;

namespace {

// Draws one of six figures in layers: the back colour, then a solid or hatched fill, then the
// border. Both fills are limited to one region built from the figure, and DrawOutline draws the
// border from the same rectangle, so they line up. The setters check their range first and leave
// the property as it was when the value is refused; Paint relies on these ranges.
host::Status CheckRange(int value, int low, int high) {
    if (value < low || value > high) return host::RuntimeError(host::kErrInvalidPropertyValue);
    return {};
}

// Whether a hatch style draws the pixel: lines 8 pixels apart.
bool Hatched(int16_t style, int x, int y) {
    // On a line going up to the right, x + y is constant because y grows downward; on one going
    // down to the right, x - y is. The extra + 8 keeps the remainder from being negative when y is
    // larger than x.
    bool across = y % 8 == 0, down = x % 8 == 0;
    bool up = (x + y) % 8 == 0, fall = ((x - y) % 8 + 8) % 8 == 0;
    switch (style) {
        case Shape::vbHorizontalLine: return across;
        case Shape::vbVerticalLine: return down;
        case Shape::vbUpwardDiagonal: return up;
        case Shape::vbDownwardDiagonal: return fall;
        case Shape::vbCross: return across || down;
        case Shape::vbDiagonalCross: return up || fall;
        default: return false;
    }
}

}  // namespace

Shape::Shape(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {
    SetBackColor(vbWindowBackground);
}

host::Status Shape::SetShapeKind(int16_t kind) {
    if (auto ok = CheckRange(kind, 0, 5); !ok) return ok;
    Assign(kind_, kind);
    return {};
}

host::Status Shape::SetBackStyle(int16_t style) {
    if (auto ok = CheckRange(style, 0, 1); !ok) return ok;
    Assign(backStyle_, style);
    return {};
}

host::Status Shape::SetBorderStyle(int16_t style) {
    if (auto ok = CheckRange(style, 0, 6); !ok) return ok;
    Assign(borderStyle_, style);
    return {};
}

host::Status Shape::SetBorderWidth(int16_t width) {
    if (auto ok = CheckRange(width, 1, 8192); !ok) return ok;
    Assign(borderWidth_, width);
    return {};
}

host::Status Shape::SetFillStyle(int16_t style) {
    if (auto ok = CheckRange(style, 0, 7); !ok) return ok;
    Assign(fillStyle_, style);
    return {};
}

void Shape::Paint(HDC dc, int width, int height) {
    RECT box{0, 0, width, height};
    bool equalSides =
        kind_ == vbShapeSquare || kind_ == vbShapeCircle || kind_ == vbShapeRoundedSquare;
    if (equalSides) {
        // The figure takes the shorter side and is centred: in a 100 x 60 control the side is 60
        // and x is 20.
        int side = std::min(width, height);
        int x = (width - side) / 2, y = (height - side) / 2;
        box = RECT{x, y, x + side, y + side};
    }
    // The border lies inside the shape's box.
    int inset = borderStyle_ == vbTransparent ? 0 : borderWidth_ / 2;
    // Half the pen lies on either side of its path, so the path moves in by half the width: 2
    // pixels for a width of 4, none for a width of 1.
    RECT r = InflateRect(box, -inset, -inset);
    if (r.Empty()) return;
    bool oval = kind_ == vbShapeOval || kind_ == vbShapeCircle;
    bool rounded = kind_ == vbShapeRoundedRectangle || kind_ == vbShapeRoundedSquare;
    // A quarter of the shorter side, but at least 2: 10 for a figure of 80 x 40.
    int corner = std::max(2, std::min(r.Width(), r.Height()) / 4);
    // The region is built for the part the context shows only, however
    // large the shape.
    RECT shown;
    GetClipBox(dc, &shown);
    shown = IntersectRects(shown, r);
    HRGN region = oval      ? CreateEllipticRgnWithin(r.left, r.top, r.right, r.bottom, shown)
                  : rounded ? CreateRoundRectRgnWithin(r.left, r.top, r.right, r.bottom, corner,
                                                       corner, shown)
                            : CreateRectRgn(shown.left, shown.top, shown.right, shown.bottom);
    auto fill = [&](OLE_COLOR color) {
        HBRUSH brush = CreateSolidBrush(PaintColor(color));
        FillRgn(dc, region, brush);
        DeleteObject(brush);
    };
    // Goes first, so that it shows between the hatch lines. With a back style of 0, what was
    // already there shows instead.
    if (backStyle_ == 1) fill(BackColor());
    if (fillStyle_ == vbFSSolid) {
        fill(fillColor_);
    } else if (fillStyle_ != vbFSTransparent) {
        COLORREF ink = PaintColor(fillColor_);
        RECT bounds;
        GetRgnBox(region, &bounds);
        auto rows = RegionRows(region);
        for (size_t i = 0; i < rows.size(); ++i) {
            // The rows are counted from the top of the region's bounds, so row 0 is y =
            // bounds.top.
            int y = bounds.top + int(i);
            for (auto [x0, x1] : rows[i]) {
                // Each run includes x0 and excludes x1.
                for (int x = x0; x < x1; ++x) {
                    if (Hatched(fillStyle_, x, y)) SetPixel(dc, x, y, ink);
                }
            }
        }
    }
    DeleteObject(region);
    // Dashes run clockwise from the top-left.
    double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
    auto angle = [&](POINT p) {
        // As y grows downward, atan2 increases clockwise. The top-left corner of a square is at -3
        // * pi / 4, so the added turn makes it 0, the start of the walk.
        double a = std::atan2(p.y - cy, p.x - cx) + 3 * M_PI / 4;
        // Points on the left side just below that corner come out slightly negative; a full turn
        // added puts them at the end of the walk.
        return a < 0 ? a + 2 * M_PI : a;
    };
    DrawOutline(
        dc, width, height, borderStyle_, borderWidth_, PaintColor(borderColor_),
        [&](HDC d) {
            // DrawOutline selects a null brush before calling this, so the figures leave their
            // inside, and the fill already drawn there, untouched.
            if (oval) {
                Ellipse(d, r.left, r.top, r.right, r.bottom);
            } else if (rounded) {
                RoundRect(d, r.left, r.top, r.right, r.bottom, corner, corner);
            } else {
                Rectangle(d, r.left, r.top, r.right, r.bottom);
            }
        },
        [&](POINT a, POINT b) { return angle(a) < angle(b); });
}

}  // namespace runtime
