// Golden pictures: a bitmap is compared pixel by pixel with a PNG checked in
// under runtime/tests/golden; with DESKSUITE_UPDATE_GOLDEN=1 the PNG is
// written instead (and the comparison passes).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gfx/png.h"

namespace runtimetest {

// Loads the PNG called `name` and stops at the first difference, which the returned result
// describes, so callers wrap it in EXPECT_TRUE. The bitmap stays the caller's; the loaded picture
// is deleted here.
inline ::testing::AssertionResult MatchesGolden(platform::HBITMAP bitmap, const std::string& name) {
    using namespace platform;
    std::string path = std::string(RUNTIME_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv("DESKSUITE_UPDATE_GOLDEN");
    // Only the exact value "1" turns on writing; an empty or other value still compares.
    if (update && std::string(update) == "1") {
        Status saved = SavePng(bitmap, path);
        if (!saved) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    auto golden = LoadPng(path);
    if (!golden) {
        return ::testing::AssertionFailure()
               << path << ": " << golden.error().message
               << " (run with DESKSUITE_UPDATE_GOLDEN=1 to create it)";
    }
    SIZE want = GetBitmapSize(*golden), got = GetBitmapSize(bitmap);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    // The sizes must agree first, because the loop walks both pixel buffers with one index.
    if (want != got) {
        result = ::testing::AssertionFailure() << "size " << got.cx << " x " << got.cy
                                               << " instead of " << want.cx << " x " << want.cy;
    } else {
        const uint32_t* a = BitmapPixels(bitmap);
        const uint32_t* b = BitmapPixels(*golden);
        for (int i = 0; i < want.cx * want.cy; ++i) {
            if (a[i] == b[i]) continue;
            // The index turns back into a point: at width 636, pixel 1300 is (28, 2).
            result = ::testing::AssertionFailure()
                     << "first wrong pixel (" << i % want.cx << ", " << i / want.cx << "): 0x"
                     << std::hex << a[i] << " instead of 0x" << b[i] << " in " << path;
            break;
        }
    }
    // The loop breaks and does not return, so that a mismatch also gets here and frees the
    // picture.
    DeleteObject(*golden);
    return result;
}

}  // namespace runtimetest
