// PNG tests: a bitmap survives the round trip exactly; damaged data is
// refused with an error and no partial file is left.
#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/gfx/png.h"
#include "platform/paths.h"

namespace {

using namespace platform;

TEST(PngTest, RoundTripKeepsEveryPixel) {
    HBITMAP b = CreateBitmap32(37, 5);
    uint32_t* p = BitmapPixels(b);
    for (int i = 0; i < 37 * 5; ++i) p[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    std::string path = PlatformRoot() + "/picture.png";
    ASSERT_TRUE(SavePng(b, path).ok());
    auto back = LoadPng(path);
    ASSERT_TRUE(back.ok()) << back.error().message;
    ASSERT_EQ(GetBitmapSize(*back), (SIZE{37, 5}));
    for (int i = 0; i < 37 * 5; ++i) ASSERT_EQ(BitmapPixels(*back)[i], p[i]) << "pixel " << i;
    DeleteObject(*back);
    DeleteObject(b);
}

TEST(PngTest, DamagedDataIsRefused) {
    HBITMAP b = CreateBitmap32(8, 8);
    std::string bytes = *EncodePng(b);
    DeleteObject(b);
    EXPECT_FALSE(DecodePng("not a picture").ok());
    auto cut = DecodePng(std::string_view(bytes).substr(0, bytes.size() / 2));
    ASSERT_FALSE(cut.ok());
    EXPECT_NE(cut.error().message.find("PNG"), std::string::npos);
    EXPECT_FALSE(EncodePng(nullptr).ok());
    EXPECT_FALSE(LoadPng(PlatformRoot() + "/missing.png").ok());
}

TEST(PngTest, FailedWriteLeavesNoFile) {
    HBITMAP b = CreateBitmap32(64, 64);
    std::string path = PlatformRoot() + "/cut.png";
    platform::testing::FailWritesAfter(10);
    EXPECT_FALSE(SavePng(b, path).ok());
    platform::testing::FailWritesAfter(-1);
    EXPECT_FALSE(FileExists(path));
    DeleteObject(b);
}

}  // namespace
