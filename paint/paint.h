// Paint helpers shared by the display controls: the bevelled border, the
// off-screen paint, drawing objects owned for the length of one paint, and
// shapes given in 64-bit coordinates clipped to the bitmap.
//
// The border styles:
//   0 (and every value other than 1 to 3)  none; content (0, 0, w, h)
//   1  a one-pixel black frame;            content (1, 1, w - 1, h - 1)
//   2  raised: two rings, white at the top and left, grey at the right and
//      bottom;                             content (2, 2, w - 2, h - 2)
//   3  lowered: as 2 with white and grey exchanged
// Each ring is drawn as lines that leave out their last pixel: the outer
// ring from (0, h-1) up to (0, 0), across to (w-1, 0), down to (w-1, h-1)
// and back to (0, h-1); the inner ring the same one pixel further in. A
// control too small for its border gets an empty content rectangle (right
// not beyond left, bottom not beyond top).
//
// The off-screen paint draws a whole picture into one bitmap compatible with
// the target and copies it there with one block copy, so that the target
// never shows a half-drawn picture; every drawing object made for the paint
// (the memory context, its bitmap, pens and brushes held by GdiObject) is
// released before the paint returns.
//
// Threads: a paint runs on the thread that owns the target context.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/gfx/gdi.h"

namespace paint {

inline constexpr int32_t kBorderNone = 0, kBorderNormal = 1, kBorderRaised = 2, kBorderLowered = 3;

// An automation colour as the display controls paint it: a system colour in
// its current value, a value the translation refuses in black.
platform::COLORREF TranslateColor(platform::OLE_COLOR color);

// The display controls' own window: a hidden child of `container` that
// answers WM_ERASEBKGND as done, since every paint covers the whole control
// from its off-screen bitmap and erasing would only flicker. Null when
// there is no container or the window cannot be made. `className` is the
// window class of the calling control library: a name of its own (two
// libraries cannot register one name), the same on every call.
platform::HWND CreatePaintedWindow(platform::HWND container, const char16_t* className);

// A control's size in twips as an extent in HIMETRIC (1440 twips and 2540
// HIMETRIC to the inch), as a stream saves it.
inline int32_t TwipsToHimetric(int32_t twips) {
    return static_cast<int32_t>(int64_t{twips} * 2540 / 1440);
}

// The area inside the border of a w x h control.
platform::RECT ContentRect(int32_t borderStyle, int32_t width, int32_t height);

// Draws the border of a w x h control at (0, 0) of `dc` with one-pixel pens
// made and deleted within the call, and returns ContentRect. The context's
// selected pen and current point are restored.
platform::RECT DrawBorder(platform::HDC dc, int32_t borderStyle, int32_t width, int32_t height);

// Owns one pen, brush or bitmap and deletes it at the end of its scope. A
// null object (creation failed) is allowed and deletes nothing.
class GdiObject {
  public:
    explicit GdiObject(platform::HGDIOBJ object) : object_(object) {}
    ~GdiObject() {
        if (object_) platform::DeleteObject(object_);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    platform::HGDIOBJ get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    platform::HGDIOBJ object_;
};

// Selects an object into a context and selects the one it replaced back at
// the end of its scope, so that the object can then be deleted.
class Selection {
  public:
    Selection(platform::HDC dc, platform::HGDIOBJ object)
        : dc_(dc), previous_(platform::SelectObject(dc, object)) {}
    ~Selection() {
        if (previous_) platform::SelectObject(dc_, previous_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

  private:
    platform::HDC dc_;
    platform::HGDIOBJ previous_;
};

// Paints off screen: makes a memory context compatible with `target` and a
// compatible bitmap of the bounds' size, calls `draw` with the memory
// context and the size (drawing at (0, 0)), then copies the bitmap to the
// bounds' top-left corner of the target with one SRCCOPY block copy and
// releases both. Returns false, drawing nothing, when the bounds are empty
// or the context or the bitmap cannot be made.
bool PaintOffscreen(
    platform::HDC target, const platform::RECT& bounds,
    const std::function<void(platform::HDC dc, int32_t width, int32_t height)>& draw);

// A point whose coordinates may lie far outside what a bitmap can show.
struct Point64 {
    int64_t x = 0;
    int64_t y = 0;
};

// Draws a filled polygon (the selected pen and brush, the context's fill
// mode) whose points may be anywhere. A polygon within the w x h bitmap
// widened by two pixels on every side is drawn as given. Any other is first
// clipped to that box, so that the call costs no more than drawing within
// the bitmap and no coordinate overflows; the pixels inside the bitmap are
// then those the unclipped polygon would give when every edge that leaves
// the box is horizontal, vertical or diagonal (as the segments of the
// display controls are). Nothing is drawn when the polygon lies outside.
void ClippedPolygon(platform::HDC dc, int32_t width, int32_t height,
                    std::span<const Point64> points);

// The largest ellipse box side ClippedEllipse draws, in pixels.
inline constexpr int64_t kMaxEllipseSide = int64_t{1} << 16;

// Draws the ellipse of the box (left, top) to (right, bottom), exclusive, in
// the selected pen and brush when the box meets the w x h bitmap. A box with
// a side above kMaxEllipseSide is not drawn (its cost would grow with its
// size, not with the bitmap's).
void ClippedEllipse(platform::HDC dc, int32_t width, int32_t height, Point64 topLeft,
                    Point64 bottomRight);

}  // namespace paint
