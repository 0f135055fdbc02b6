// Bitmaps as PNG files: any bitmap can be written out for people to look at
// and for golden-picture tests, and PNG pictures can be read back as bitmaps.
// Writing uses zlib level 1 with the SUB filter, which is several times
// faster than the defaults and small enough for pictures of controls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gfx/gdi.h"
#include "platform/result.h"

namespace platform {

// The bitmap as an 8-bit RGB PNG image. Fails for an unknown bitmap.
Result<std::string> EncodePng(HBITMAP bitmap);
// Writes the PNG atomically: on failure no partial file is left at `path`.
Status SavePng(HBITMAP bitmap, const std::string& path);
// A new bitmap from PNG bytes or a PNG file (any bit depth and colour type;
// transparent pixels are composed over black). Fails with a readable message
// for data that is not a valid PNG image.
Result<HBITMAP> DecodePng(std::string_view bytes);
Result<HBITMAP> LoadPng(const std::string& path);

}  // namespace platform
