// The bevelled border of the display controls.
#include "paint/paint.h"

#include "platform/window.h"

namespace paint {

using platform::HDC;
using platform::RECT;

RECT ContentRect(int32_t borderStyle, int32_t width, int32_t height) {
    switch (borderStyle) {
        case kBorderNormal: return RECT{1, 1, width - 1, height - 1};
        case kBorderRaised:
        case kBorderLowered: return RECT{2, 2, width - 2, height - 2};
        default: return RECT{0, 0, width, height};
    }
}

namespace {

// One ring at `inset` pixels from the edges: up the left side and across
// the top in `first`, then on down the right side and back along the
// bottom in `second`.
void Ring(HDC dc, int32_t inset, int32_t width, int32_t height, platform::HPEN first,
          platform::HPEN second) {
    int32_t left = inset, top = inset, right = width - 1 - inset, bottom = height - 1 - inset;
    platform::SelectObject(dc, first);
    platform::MoveToEx(dc, left, bottom, nullptr);
    platform::LineTo(dc, left, top);
    platform::LineTo(dc, right, top);
    platform::SelectObject(dc, second);
    platform::LineTo(dc, right, bottom);
    platform::LineTo(dc, left, bottom);
}

}  // namespace

RECT DrawBorder(HDC dc, int32_t borderStyle, int32_t width, int32_t height) {
    RECT content = ContentRect(borderStyle, width, height);
    if (borderStyle < kBorderNormal || borderStyle > kBorderLowered) return content;
    GdiObject white(platform::CreatePen(platform::PS_SOLID, 0, platform::RGB(255, 255, 255)));
    GdiObject grey(platform::CreatePen(platform::PS_SOLID, 0, platform::RGB(128, 128, 128)));
    GdiObject black(platform::CreatePen(platform::PS_SOLID, 0, platform::RGB(0, 0, 0)));
    if (!white || !grey || !black) return content;
    auto pen = [](const GdiObject& o) { return static_cast<platform::HPEN>(o.get()); };

    platform::POINT previousPoint;
    platform::MoveToEx(dc, 0, 0, &previousPoint);
    {
        Selection keepPen(dc, black.get());
        if (borderStyle == kBorderNormal) {
            Ring(dc, 0, width, height, pen(black), pen(black));
        } else {
            bool raised = borderStyle == kBorderRaised;
            const GdiObject& light = raised ? white : grey;
            const GdiObject& dark = raised ? grey : white;
            Ring(dc, 0, width, height, pen(light), pen(dark));
            Ring(dc, 1, width, height, pen(light), pen(dark));
        }
    }
    platform::MoveToEx(dc, previousPoint.x, previousPoint.y, nullptr);
    return content;
}

platform::COLORREF TranslateColor(platform::OLE_COLOR color) {
    platform::Result<platform::COLORREF> rgb = platform::OleTranslateColor(color);
    return rgb ? *rgb : platform::RGB(0, 0, 0);
}

namespace {

platform::LRESULT PaintedWindowProc(platform::HWND window, uint32_t message,
                                    platform::WPARAM wParam, platform::LPARAM lParam) {
    if (message == platform::WM_ERASEBKGND) return 1;
    return platform::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

platform::HWND CreatePaintedWindow(platform::HWND container, const char16_t* className) {
    if (!container) return nullptr;
    // Each control library links its own copy of this function, so the
    // flag is the calling library's, and so must be the class name.
    static const bool registered = [className] {
        platform::WNDCLASSW wc;
        wc.lpfnWndProc = PaintedWindowProc;
        wc.lpszClassName = className;
        return platform::RegisterClassW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    return platform::CreateWindowExW(0, className, u"", platform::WS_CHILD, 0, 0, 1, 1, container,
                                     nullptr, nullptr, nullptr);
}

}  // namespace paint
