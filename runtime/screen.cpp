// Screen measures and the process clipboard.
#include "runtime/screen.h"

#include <mutex>

namespace runtime {

namespace {

struct Metrics {
    std::mutex mutex;  // guards every field
    int twipsPerPixel = 15;
    int widthPixels = 1024;
    int heightPixels = 768;
};

Metrics& TheMetrics() {
    static Metrics m;
    return m;
}

struct ClipboardState {
    std::mutex mutex;  // guards text
    std::u16string text;
};

ClipboardState& TheClipboard() {
    static ClipboardState c;
    return c;
}

int32_t ToPixels(int32_t twips, int perPixel) {
    int64_t t = twips;
    return int32_t(t >= 0 ? (t + perPixel / 2) / perPixel : -((-t + perPixel / 2) / perPixel));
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
    Metrics& m = TheMetrics();
    std::lock_guard lock(m.mutex);
    return m.widthPixels * m.twipsPerPixel;
}

int32_t Screen::Height() {
    Metrics& m = TheMetrics();
    std::lock_guard lock(m.mutex);
    return m.heightPixels * m.twipsPerPixel;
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
    SetText(u"");
}

void Clipboard::SetText(std::u16string text) {
    std::lock_guard lock(TheClipboard().mutex);
    TheClipboard().text = std::move(text);
}

std::u16string Clipboard::GetText() {
    std::lock_guard lock(TheClipboard().mutex);
    return TheClipboard().text;
}

}  // namespace runtime
