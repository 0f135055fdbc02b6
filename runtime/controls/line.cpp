// The line control's ends, box and painting.
#include "runtime/controls/line.h"

#include <algorithm>

#include "platform/saturate.h"
#include "runtime/controls/outline.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

Line::Line(Form& form, std::u16string name, int16_t index) : Control(form, std::move(name), index) {
    Fit();
}

void Line::SetEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    Fit();
}

host::Status Line::SetBorderStyle(int16_t style) {
    if (style < 0 || style > 6) return host::RuntimeError(host::kErrInvalidPropertyValue);
    Assign(borderStyle_, style);
    return {};
}

host::Status Line::SetBorderWidth(int16_t width) {
    if (width < 1 || width > 8192) return host::RuntimeError(host::kErrInvalidPropertyValue);
    borderWidth_ = width;
    Fit();
    return {};
}

void Line::Fit() {
    // The box reaches half the border's width beyond the ends, and one pixel
    // more so that the last pixel of each end is inside.
    // Worked out in 64 bits: ends at the far ends of the range saturate the
    // box rather than wrap it.
    const int64_t padX = Screen::TwipsX(borderWidth_ / 2), padY = Screen::TwipsY(borderWidth_ / 2);
    const int64_t left = int64_t{std::min(x1_, x2_)} - padX,
                  top = int64_t{std::min(y1_, y2_)} - padY;
    const int64_t width = std::abs(int64_t{x2_} - x1_) + 2 * padX + Screen::TwipsX(1);
    const int64_t height = std::abs(int64_t{y2_} - y1_) + 2 * padY + Screen::TwipsY(1);
    Control::Move(Saturate32(left), Saturate32(top), Saturate32(width), Saturate32(height));
}

void Line::Move(int32_t left, int32_t top, int32_t, int32_t) {
    const int64_t dx = int64_t{left} - Left(), dy = int64_t{top} - Top();
    SetEnds(Saturate32(x1_ + dx), Saturate32(y1_ + dy), Saturate32(x2_ + dx), Saturate32(y2_ + dy));
}

void Line::Paint(HDC dc, int width, int height) {
    POINT a{Screen::PixelsX(x1_) - Screen::PixelsX(Left()),
            Screen::PixelsY(y1_) - Screen::PixelsY(Top())};
    POINT b{Screen::PixelsX(x2_) - Screen::PixelsX(Left()),
            Screen::PixelsY(y2_) - Screen::PixelsY(Top())};
    auto along = [&](POINT p) {
        return int64_t(p.x - a.x) * (b.x - a.x) + int64_t(p.y - a.y) * (b.y - a.y);
    };
    DrawOutline(
        dc, width, height, borderStyle_, borderWidth_, PaintColor(borderColor_),
        [&](HDC d) {
            MoveToEx(d, a.x, a.y, nullptr);
            LineTo(d, b.x, b.y);
            LineTo(d, b.x + 1, b.y);  // the last pixel, which LineTo leaves out
        },
        [&](POINT p, POINT q) { return along(p) < along(q); });
}

}  // namespace runtime
