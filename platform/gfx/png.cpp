// PNG encoding and decoding of 32-bit bitmaps with libpng, in memory; files
// are written through the platform's atomic writer.
#include "platform/gfx/png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

#include "platform/atomic_file.h"

namespace platform {

namespace {

void WriteToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

struct Reader {
    std::string_view bytes;
    size_t offset = 0;
};

void ReadFromView(png_structp png, png_bytep data, png_size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (r->bytes.size() - r->offset < length) png_error(png, "PNG data ends early");
    std::memcpy(data, r->bytes.data() + r->offset, length);
    r->offset += length;
}

// libpng reports errors by longjmp; the message is kept for the Result.
void OnError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message ? message : "PNG error";
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

Result<std::string> EncodePng(HBITMAP bitmap) {
    SIZE size = GetBitmapSize(bitmap);
    const uint32_t* pixels = BitmapPixels(bitmap);
    if (!pixels) return Error{6, "not a bitmap"};
    std::string out, message;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return Error{8, "out of memory for PNG encoding"};
    }
    std::vector<uint8_t> row(size_t(size.cx) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Error{1, "PNG encoding failed: " + message};
    }
    png_set_write_fn(png, &out, WriteToString, nullptr);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(size.cx), png_uint_32(size.cy), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < size.cy; ++y) {
        const uint32_t* src = pixels + size_t(y) * size.cx;
        for (int x = 0; x < size.cx; ++x) {
            row[size_t(x) * 3] = uint8_t(src[x] >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Status SavePng(HBITMAP bitmap, const std::string& path) {
    auto bytes = EncodePng(bitmap);
    if (!bytes) return bytes.error();
    return WriteFileAtomically(path, *bytes);
}

namespace {

// Reads `bytes` as 8-bit RGBA and sets `width` and `height`. Without
// `pixels` every row goes to one scratch row: the whole image data is read
// and checked while memory for one row only is taken. With `pixels` (room
// for the size a first read reported) each row goes to its place there,
// four bytes R, G, B, A per pixel.
Status ReadRgba(std::string_view bytes, png_uint_32& width, png_uint_32& height, uint32_t* pixels) {
    std::string message;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Error{8, "out of memory for PNG decoding"};
    }
    Reader reader{bytes};
    // Built before any longjmp can come back here.
    std::vector<uint8_t> scratch;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Error{13, "damaged PNG image: " + message};
    }
    png_set_read_fn(png, &reader, ReadFromView);
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    // Everything becomes 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (!pixels) scratch.resize(size_t(width) * 4);
    // An interlaced image comes in several passes, each adding pixels to
    // every row.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_bytep row =
                pixels ? reinterpret_cast<png_bytep>(pixels + size_t(y) * width) : scratch.data();
            png_read_row(png, row, nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
}

}  // namespace

Result<HBITMAP> DecodePng(std::string_view bytes) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8)) {
        return Error{13, "not a PNG image"};
    }
    // A damaged file may declare a huge image on a few bytes: its data is
    // read and checked first, and only then is memory taken for its pixels.
    png_uint_32 width = 0, height = 0;
    if (Status checked = ReadRgba(bytes, width, height, nullptr); !checked) return checked.error();
    HBITMAP bitmap = CreateBitmap32(int(width), int(height));
    if (!bitmap) return Error{13, "damaged PNG image: image too large"};
    uint32_t* pixels = BitmapPixels(bitmap);
    if (Status read = ReadRgba(bytes, width, height, pixels); !read) {
        DeleteObject(bitmap);
        return read.error();
    }
    // Each pixel's RGBA bytes become its colour composed over black.
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(pixels + i);
        const unsigned a = p[3];
        pixels[i] = (uint32_t(p[0] * a / 255) << 16) | (uint32_t(p[1] * a / 255) << 8) |
                    uint32_t(p[2] * a / 255);
    }
    return bitmap;
}

Result<HBITMAP> LoadPng(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return bytes.error();
    return DecodePng(*bytes);
}

}  // namespace platform
