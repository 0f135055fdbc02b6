// The notification area's picture, and the icons' pictures for a real
// notification area (installed as the platform's painter when the run time
// is loaded).
#include "runtime/notify_area.h"

#include "platform/shell_notify.h"
#include "runtime/classic.h"
#include "runtime/font.h"

namespace runtime {

using namespace platform;

namespace {

// Draws the run time's pictures for the notification area. IconPicture turns one icon into pixels
// for the platform, which gets it as its painter during static initialisation, while
// PaintNotifyArea draws the strip with the current icons. Both draw through a memory DC into a
// 32-bit bitmap; the first copies the pixels and frees the bitmap, the second returns it to its
// caller.
std::vector<uint32_t> IconPicture(uint32_t handle) {
    Picture* picture = Picture::FromHandle(int32_t(handle));
    if (!picture) return {};
    HBITMAP bitmap = CreateBitmap32(kNotifyIconSide, kNotifyIconSide);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    picture->Render(dc, RECT{0, 0, kNotifyIconSide, kNotifyIconSide});
    // The DC goes first, because GDI does not delete a bitmap that is still selected into one.
    DeleteDC(dc);
    const uint32_t* pixels = BitmapPixels(bitmap);
    std::vector<uint32_t> argb(pixels, pixels + kNotifyIconSide * kNotifyIconSide);
    for (uint32_t& p : argb) p |= 0xFF000000;  // pictures are opaque
    DeleteObject(bitmap);
    return argb;
}

[[maybe_unused]] const bool g_painterInstalled = (SetNotifyIconPainter(&IconPicture), true);

}  // namespace

HBITMAP PaintNotifyArea() {
    constexpr int kIcon = 16, kGap = 4, kHeight = 28;
    std::vector<NotifyIcon> icons = NotifyIcons();
    // Each icon takes 20 pixels: two icons give 8 + 4 + 40 + 4 = 56, and none gives 16.
    const int width = 2 * 4 + kGap + int(icons.size()) * (kIcon + kGap) + 4;
    HBITMAP bitmap = CreateBitmap32(width, kHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    classic::Fill(dc, RECT{0, 0, width, kHeight}, COLOR_BTNFACE);
    // The status area's well: grey above and left, white below and right.
    RECT well{2, 2, width - 2, kHeight - 2};
    classic::FillColor(dc, RECT{well.left, well.top, well.right, well.top + 1},
                       GetSysColor(COLOR_BTNSHADOW));
    classic::FillColor(dc, RECT{well.left, well.top, well.left + 1, well.bottom},
                       GetSysColor(COLOR_BTNSHADOW));
    classic::FillColor(dc, RECT{well.left, well.bottom - 1, well.right, well.bottom},
                       GetSysColor(COLOR_BTNHIGHLIGHT));
    classic::FillColor(dc, RECT{well.right - 1, well.top, well.right, well.bottom},
                       GetSysColor(COLOR_BTNHIGHLIGHT));
    int x = well.left + kGap;
    const int y = (kHeight - kIcon) / 2;
    for (const NotifyIcon& icon : icons) {
        if (Picture* picture = Picture::FromHandle(int32_t(icon.icon)))
            picture->Render(dc, RECT{x, y, x + kIcon, y + kIcon});
        // Stands outside the condition so that an icon without a picture still keeps its place.
        x += kIcon + kGap;
    }
    DeleteDC(dc);
    return bitmap;
}

}  // namespace runtime
