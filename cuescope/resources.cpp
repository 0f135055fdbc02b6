// The resource table of the add-in library. The button face is kept as a
// character picture, one letter per pixel, so that it can be read and
// edited here.
#include "cuescope/resources.h"

#include <array>
#include <string>

namespace cuescope {

namespace {

constexpr int kFaceSize = 16;

// A list of three entries under a magnifying glass. '.' is the button's own
// face colour, the other letters are the palette below.
// clang-format off
constexpr std::array<const char*, kFaceSize> kFace{
    "................",
    ".KKKKKKKKKKK....",
    ".KWWWWWWWWWK....",
    ".KWBBBBBWWWK....",
    ".KWWWWWWWWWK....",
    ".KWBBBBBBWWK....",
    ".KWWWWWWKKKK....",
    ".KWBBBBKYYYYK...",
    ".KWWWWKYYWWYYK..",
    ".KKKKKKYWWWWYK..",
    "......KYWWWWYK..",
    "......KYYWWYYK..",
    ".......KYYYYKK..",
    "........KKKKKKK.",
    "............KKKK",
    ".............KK.",
};
// clang-format on

platform::COLORREF FaceColor(char c) {
    switch (c) {
        case 'K': return platform::RGB(0, 0, 0);
        case 'W': return platform::RGB(255, 255, 255);
        case 'B': return platform::RGB(0, 0, 128);
        case 'Y': return platform::RGB(128, 128, 0);
        default: return platform::GetSysColor(platform::COLOR_BTNFACE);
    }
}

host::AutomationError NotFound(int id) {
    std::string text = "Resource with identifier '" + std::to_string(id) + "' not found";
    return host::RuntimeError(326, std::u16string(text.begin(), text.end()));
}

}  // namespace

host::Result<std::u16string> LoadResString(int id) {
    switch (id) {
        case kResToolWindowCaption: return std::u16string(u"CueScope");
        case kResButtonCaption: return std::u16string(u"CueScope Window");
        default: return NotFound(id);
    }
}

host::Result<host::ComPtr<runtime::Picture>> LoadResPicture(int id) {
    if (id != kResButtonFace) return NotFound(id);
    platform::HBITMAP bitmap = platform::CreateBitmap32(kFaceSize, kFaceSize);
    if (!bitmap) return host::RuntimeError(host::kErrOutOfMemory);
    uint32_t* pixels = platform::BitmapPixels(bitmap);
    for (int y = 0; y < kFaceSize; ++y)
        for (int x = 0; x < kFaceSize; ++x)
            pixels[y * kFaceSize + x] = platform::PixelFromColor(FaceColor(kFace[y][x]));
    return host::MakeObject<runtime::Picture>(bitmap);
}

}  // namespace cuescope
