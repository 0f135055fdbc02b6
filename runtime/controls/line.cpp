// The line control's ends, box and painting.
#include "runtime/controls/line.h"

#include <algorithm>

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
    int32_t padX = Screen::TwipsX(borderWidth_ / 2), padY = Screen::TwipsY(borderWidth_ / 2);
    int32_t left = std::min(x1_, x2_) - padX, top = std::min(y1_, y2_) - padY;
    int32_t width = std::abs(x2_ - x1_) + 2 * padX + Screen::TwipsX(1);
    int32_t height = std::abs(y2_ - y1_) + 2 * padY + Screen::TwipsY(1);
    Control::Move(left, top, width, height);
}

void Line::Move(int32_t left, int32_t top, int32_t, int32_t) {
    int32_t dx = left - Left(), dy = top - Top();
    SetEnds(x1_ + dx, y1_ + dy, x2_ + dx, y2_ + dy);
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
