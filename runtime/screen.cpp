// Screen measures and the process clipboard.
#include "runtime/screen.h"

#include <mutex>

#include "platform/display.h"
#include "runtime/font.h"

namespace runtime {

namespace {

struct Metrics {
    std::mutex mutex;  // guards every field
    int twipsPerPixel = 15;
    // 0 until a display backend reports a size: the display's mode in use.
    int widthPixels = 0;
    int heightPixels = 0;
};

Metrics& TheMetrics() {
    static Metrics m;
    return m;
}

struct ClipboardState {
    std::mutex mutex;  // guards text and picture
    std::u16string text;
    host::ComPtr<Picture> picture;
};

// Never destroyed: a picture left on the clipboard at exit would otherwise be
// released after the drawing layer's own state is gone.
ClipboardState& TheClipboard() {
    static ClipboardState& c = *new ClipboardState;
    return c;
}

int32_t ToPixels(int32_t twips, int perPixel) {
    int64_t t = twips;
    return int32_t(t >= 0 ? (t + perPixel / 2) / perPixel : -((-t + perPixel / 2) / perPixel));
}

// The screen's extent along one axis in twips: the size a backend reported,
// or else the display mode's.
int32_t Extent(int Metrics::*reported, uint32_t platform::DisplayMode::*mode) {
    Metrics& m = TheMetrics();
    std::unique_lock lock(m.mutex);
    int pixels = m.*reported, perPixel = m.twipsPerPixel;
    lock.unlock();
    if (pixels == 0) pixels = int(platform::CurrentDisplayMode().*mode);
    return pixels * perPixel;
}

}  // namespace

int Screen::TwipsPerPixelX() {
    std::lock_guard lock(TheMetrics().mutex);
    return TheMetrics().twipsPerPixel;
}

int Screen::TwipsPerPixelY() {
    return TwipsPerPixelX();
}

int32_t Screen::Width() {
    return Extent(&Metrics::widthPixels, &platform::DisplayMode::width);
}

int32_t Screen::Height() {
    return Extent(&Metrics::heightPixels, &platform::DisplayMode::height);
}

void Screen::SetMetrics(int twipsPerPixel, int widthPixels, int heightPixels) {
    Metrics& m = TheMetrics();
    std::lock_guard lock(m.mutex);
    if (twipsPerPixel >= 1) m.twipsPerPixel = twipsPerPixel;
    if (widthPixels >= 1) m.widthPixels = widthPixels;
    if (heightPixels >= 1) m.heightPixels = heightPixels;
}

int32_t Screen::PixelsX(int32_t twips) {
    return ToPixels(twips, TwipsPerPixelX());
}
int32_t Screen::PixelsY(int32_t twips) {
    return ToPixels(twips, TwipsPerPixelY());
}

void Clipboard::Clear() {
    std::lock_guard lock(TheClipboard().mutex);
    TheClipboard().text.clear();
    TheClipboard().picture = nullptr;
}

void Clipboard::SetText(std::u16string text) {
    std::lock_guard lock(TheClipboard().mutex);
    TheClipboard().text = std::move(text);
}

std::u16string Clipboard::GetText() {
    std::lock_guard lock(TheClipboard().mutex);
    return TheClipboard().text;
}

void Clipboard::SetData(host::ComPtr<Picture> picture) {
    std::lock_guard lock(TheClipboard().mutex);
    TheClipboard().picture = std::move(picture);
}

host::ComPtr<Picture> Clipboard::GetData() {
    std::lock_guard lock(TheClipboard().mutex);
    return TheClipboard().picture;
}

}  // namespace runtime
