// PNG tests: a bitmap survives the round trip exactly; damaged data is
// refused with an error and no partial file is left.
#include <gtest/gtest.h>
#include <sys/resource.h>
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

// The peak memory of the process so far, in kilobytes.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct HugeImageCase {
    const char* name;
    char bitDepth;
    char colourType;
    std::string imageData;  // the IDAT chunk's bytes
};
void PrintTo(const HugeImageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedHugeImage : public ::testing::TestWithParam<HugeImageCase> {};

TEST_P(DamagedHugeImage, IsRefusedBeforeMemoryIsTakenForItsPixels) {
    // 16384 x 16384 pixels, no interlace.
    std::string header("\0\0\x40\0\0\0\x40\0", 8);
    header += std::string{GetParam().bitDepth, GetParam().colourType, 0, 0, 0};
    std::string file = "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) +
                       Chunk("IDAT", GetParam().imageData) + Chunk("IEND", "");
    const long before = PeakKilobytes();
    auto refused = DecodePng(file);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("damaged PNG image"), std::string::npos)
        << refused.error().message;
    // The pixels would take a gigabyte or more.
    EXPECT_LT(PeakKilobytes() - before, 256 * 1024);
}

// Bytes that look random: not a compressed stream.
std::string Noise(size_t size) {
    std::string out(size, '\0');
    uint32_t x = 12345;
    for (char& c : out) c = char((x = x * 1103515245u + 12345u) >> 24);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedHugeImage,
                         ::testing::Values(
                             // RGBA with an empty compressed stream: 69 bytes in all.
                             HugeImageCase{
                                 "RgbaWithoutData", 8, 6,
                                 std::string("\x78\x01\x01\x00\x00\xff\xff\0\0\0\x01", 11)},
                             // One bit a pixel with as many bytes as its most compressed data
                             // could have.
                             HugeImageCase{"OneBitWithNoise", 1, 0, Noise(33000)}),
                         [](const auto& info) { return std::string(info.param.name); });

uint32_t Colour(int x, int y) {
    return uint32_t(x * 19) << 16 | uint32_t(y * 23) << 8 | uint32_t(x * y);
}

// An interlaced 8-bit RGB PNG of Colour: the rows of each of the seven
// passes, each row with filter 0.
std::string InterlacedPng(int width, int height) {
    static const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::string raw;
    for (const auto& [x0, y0, dx, dy] : kPasses) {
        if (x0 >= width) continue;
        for (int y = y0; y < height; y += dy) {
            raw += '\0';
            for (int x = x0; x < width; x += dx) {
                uint32_t c = Colour(x, y);
                raw += {char(c >> 16), char(c >> 8), char(c)};
            }
        }
    }
    std::string packed(compressBound(uLong(raw.size())), '\0');
    uLongf packedSize = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    packed.resize(packedSize);
    std::string header{0, 0, 0, char(width), 0, 0, 0, char(height), 8, 2, 0, 0, 1};
    return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + Chunk("IDAT", packed) + Chunk("IEND", "");
}

TEST(PngTest, InterlacedPictureDecodesEveryPixel) {
    auto decoded = DecodePng(InterlacedPng(13, 11));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    ASSERT_EQ(GetBitmapSize(*decoded), (SIZE{13, 11}));
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(BitmapPixels(*decoded)[y * 13 + x], Colour(x, y)) << x << "," << y;
    DeleteObject(*decoded);
}

TEST(PngTest, ALargePictureOfOneColourStillDecodes) {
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
