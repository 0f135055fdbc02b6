// Test support for pixel tests: a memory device context over a small bitmap,
// and an exact comparison of the bitmap with a picture written as text, one
// character per pixel, that names the first wrong pixel.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/gdi.h"

namespace gfxtest {

using namespace platform;

// Gives a test something to draw on and a way to check the outcome. Canvas owns a memory context
// with its bitmap selected, so GDI calls made through dc() land in pixels that At and Clear reach
// directly in the bitmap's memory. Matches splits the picture into rows, checks the row count,
// then checks each row's width just before comparing its pixels. It stops at the first mismatch
// and prints the bitmap with the same character keys as the picture.
class Canvas {
  public:
    Canvas(int width, int height, COLORREF background = RGB(255, 255, 255))
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateBitmap32(width, height)) {
        old_ = SelectObject(dc_, bitmap_);
        Clear(background);
    }
    ~Canvas() {
        // The old bitmap goes back first because DeleteObject refuses a bitmap that is still
        // selected in a context.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return GetBitmapSize(bitmap_).cx; }
    int height() const { return GetBitmapSize(bitmap_).cy; }
    COLORREF At(int x, int y) const {
        // Pixels lie row by row from the top without padding: on a 6-wide canvas (2, 1) is index
        // 8. Nothing checks the range, so callers must stay inside the bitmap.
        return ColorFromPixel(BitmapPixels(bitmap_)[size_t(y) * width() + x]);
    }
    void Clear(COLORREF color) {
        uint32_t* p = BitmapPixels(bitmap_);
        for (int i = 0; i < width() * height(); ++i) p[i] = PixelFromColor(color);
    }

  private:
    HDC dc_;
    HBITMAP bitmap_;
    HBITMAP old_;
};

// The picture: rows separated by newlines (blank lines and leading or
// trailing newline ignored), each character a key of `colors`.
inline ::testing::AssertionResult Matches(const Canvas& canvas, const std::string& picture,
                                          const std::map<char, COLORREF>& colors) {
    std::vector<std::string> rows;
    std::istringstream in(picture);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) rows.push_back(line);
    }
    if (int(rows.size()) != canvas.height()) {
        return ::testing::AssertionFailure()
               << "picture has " << rows.size() << " rows, bitmap " << canvas.height();
    }
    for (int y = 0; y < canvas.height(); ++y) {
        if (int(rows[y].size()) != canvas.width()) {
            return ::testing::AssertionFailure()
                   << "picture row " << y << " has " << rows[y].size() << " columns";
        }
        for (int x = 0; x < canvas.width(); ++x) {
            // A picture character missing from `colors` makes at() throw std::out_of_range instead
            // of returning a failure.
            COLORREF want = colors.at(rows[y][x]);
            if (canvas.At(x, y) != want) {
                std::ostringstream actual;
                for (int yy = 0; yy < canvas.height(); ++yy) {
                    for (int xx = 0; xx < canvas.width(); ++xx) {
                        char key = '?';
                        // A colour without a key prints as '?'. If two keys share a colour, the
                        // later one in map order is printed.
                        for (auto [k, c] : colors) {
                            if (c == canvas.At(xx, yy)) key = k;
                        }
                        actual << key;
                    }
                    actual << '\n';
                }
                return ::testing::AssertionFailure()
                       << "first wrong pixel (" << x << ", " << y << "): 0x" << std::hex
                       << canvas.At(x, y) << " instead of 0x" << want << " ('" << rows[y][x]
                       << "')\nbitmap:\n"
                       << actual.str();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace gfxtest
