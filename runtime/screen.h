// Screen measures and the clipboard of the host run time.
//
// Sizes and positions given to forms and controls are in twips; controls
// draw in pixels. A display sets the twips per pixel (15 by default, that is
// 96 pixels per inch) and its size; headless, the size is that of the
// platform's display mode in use (platform/display.h).
//
// Threads: the screen and clipboard state are guarded by one mutex each and
// may be read and written from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "host/com.h"

namespace runtime {

class Picture;

class Screen {
  public:
    static int TwipsPerPixelX();
    static int TwipsPerPixelY();
    // Screen size in twips.
    static int32_t Width();
    static int32_t Height();
    // What a display backend reports (pixels); values below 1 are ignored.
    static void SetMetrics(int twipsPerPixel, int widthPixels, int heightPixels);

    // Twips to pixels, rounded to the nearest pixel, and back.
    static int32_t PixelsX(int32_t twips);
    static int32_t PixelsY(int32_t twips);
    static int32_t TwipsX(int32_t pixels) { return pixels * TwipsPerPixelX(); }
    static int32_t TwipsY(int32_t pixels) { return pixels * TwipsPerPixelY(); }
};

// The clipboard, shared by the whole process: a text and a picture, each
// replaced by its own setter; Clear empties both.
class Clipboard {
  public:
    static void Clear();
    static void SetText(std::u16string text);
    static std::u16string GetText();
    // The picture (null when the clipboard holds none).
    static void SetData(host::ComPtr<Picture> picture);
    static host::ComPtr<Picture> GetData();
};

}  // namespace runtime
