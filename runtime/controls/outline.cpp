// Border styles of the shape and line controls.
#include "runtime/controls/outline.h"

#include <algorithm>
#include <span>
#include <vector>

namespace runtime {

using namespace platform;

namespace {

// The dash patterns of one-pixel borders: lengths of drawn and skipped
// pixels in turn.
std::span<const int> PatternOf(int16_t style) {
    // Static, so the spans returned stay valid. Even entries are drawn and odd ones skipped; each
    // pattern needs an even length to keep that alternation when it repeats. kDashDot draws 9,
    // skips 6, draws 3, skips 6.
    static constexpr int kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
                         kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
        case vbBSDash: return kDash;
        case vbBSDot: return kDot;
        case vbBSDashDot: return kDashDot;
        case vbBSDashDotDot: return kDashDotDot;
        // An empty pattern sends the solid styles to the plain pen in DrawOutline.
        default: return {};
    }
}

}  // namespace

void DrawOutline(HDC dc, int width, int height, int16_t style, int penWidth, COLORREF color,
                 const std::function<void(HDC)>& draw,
                 const std::function<bool(POINT, POINT)>& before) {
    if (style == vbTransparent || width <= 0 || height <= 0) return;
    // A pen wider than one pixel gets the empty pattern and is drawn solid, whatever the style.
    std::span<const int> pattern = penWidth <= 1 ? PatternOf(style) : std::span<const int>();
    if (pattern.empty()) {
        HPEN pen = CreatePen(PS_SOLID, std::max(1, penWidth), color);
        int saved = SaveDC(dc);
        SelectObject(dc, pen);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        draw(dc);
        // Puts the former pen back, so that the new one is no longer selected when it is deleted.
        RestoreDC(dc, saved);
        DeleteObject(pen);
        return;
    }
    // The outline's pixels, found in a scratch bitmap and walked in order:
    // the whole outline, or for a large shape the part the context shows.
    RECT box{0, 0, width, height};
    // The product is taken in 64 bits so that large sizes cannot overflow. A shape of 2048 x 2048
    // is exactly at the limit and is still walked whole.
    if (int64_t(width) * height > kWholeOutlinePixels) {
        RECT shown;
        GetClipBox(dc, &shown);
        box = IntersectRects(box, shown);
    }
    HBITMAP scratch = CreateBitmap32(box.Width(), box.Height());
    if (!scratch) return;
    HDC scratchDc = CreateCompatibleDC(nullptr);
    SelectObject(scratchDc, scratch);
    // Moves the box's top-left to bitmap pixel (0, 0), so `draw` uses the same coordinates in both
    // contexts.
    SetViewportOrgEx(scratchDc, -box.left, -box.top, nullptr);
    FillRect(scratchDc, box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    SelectObject(scratchDc, white);
    SelectObject(scratchDc, GetStockObject(NULL_BRUSH));
    draw(scratchDc);
    std::vector<POINT> points;
    const uint32_t* pixels = BitmapPixels(scratch);
    uint32_t black = PixelFromColor(RGB(0, 0, 0));
    for (int y = 0; y < box.Height(); ++y) {
        for (int x = 0; x < box.Width(); ++x) {
            // Any pixel no longer black belongs to the outline. Adding the box's corner turns its
            // bitmap place back into a place in the control.
            if (pixels[size_t(y) * size_t(box.Width()) + size_t(x)] != black) {
                points.push_back({box.left + x, box.top + y});
            }
        }
    }
    // The context goes first, since the bitmap and the pen are still selected into it.
    DeleteDC(scratchDc);
    DeleteObject(scratch);
    DeleteObject(white);
    // Pixels that `before` ranks equal keep their row-by-row order.
    std::stable_sort(points.begin(), points.end(), before);
    // `part` is the current pattern entry and `left` the pixels remaining in it. For vbBSDot,
    // three pixels are set, three are passed over, and the pattern starts again.
    size_t part = 0;
    int left = pattern[0];
    for (const POINT& p : points) {
        if (part % 2 == 0) SetPixel(dc, p.x, p.y, color);
        if (--left == 0) {
            part = (part + 1) % pattern.size();
            left = pattern[part];
        }
    }
}

}  // namespace runtime
