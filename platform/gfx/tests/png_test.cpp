// PNG tests: a bitmap survives the round trip exactly; damaged data is
// refused with an error and no partial file is left.
#include <gtest/gtest.h>
#include <zlib.h>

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

// A PNG chunk: length, type, data and the CRC over type and data.
std::string Chunk(std::string_view type, std::string_view data) {
    auto bigEndian = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string typed = std::string(type) + std::string(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
    return bigEndian(uint32_t(data.size())) + typed + bigEndian(uint32_t(crc));
}

TEST(PngTest, AShortFileDeclaringAHugeImageIsRefusedBeforeItsPixels) {
    // 16384 x 16384 RGBA, 8 bits, followed by a few bytes of image data.
    std::string header("\0\0\x40\0\0\0\x40\0\x08\x06\0\0\0", 13);
    std::string tiny = "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) +
                       Chunk("IDAT", std::string("\x78\x01\x01\x00\x00\xff\xff\0\0\0\x01", 11)) +
                       Chunk("IEND", "");
    auto refused = DecodePng(tiny);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("too short for 16384 x 16384"), std::string::npos)
        << refused.error().message;

    // A large picture of one colour compresses far and still decodes.
    HBITMAP black = CreateBitmap32(2048, 2048);
    auto bytes = EncodePng(black);
    DeleteObject(black);
    ASSERT_TRUE(bytes.ok());
    auto decoded = DecodePng(*bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(GetBitmapSize(*decoded), (SIZE{2048, 2048}));
    DeleteObject(*decoded);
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
