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

// Deflate's best case: a byte of compressed data stands for at most 1032.
constexpr uint64_t kMaxInflateRatio = 1032;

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

Result<HBITMAP> DecodePng(std::string_view bytes) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8)) {
        return Error{13, "not a PNG image"};
    }
    std::string message;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Error{8, "out of memory for PNG decoding"};
    }
    Reader reader{bytes};
    // Set before any longjmp can come back here: volatile or built in advance.
    HBITMAP__* volatile bitmap = nullptr;
    std::vector<uint8_t> image;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (bitmap) DeleteObject(bitmap);
        return Error{13, "damaged PNG image: " + message};
    }
    png_set_read_fn(png, &reader, ReadFromView);
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    // The compressed data expands at most kMaxInflateRatio times: a file too
    // short to hold the image it declares is refused before its pixels take
    // memory in proportion to the declared size rather than the data.
    const uint64_t declaredBytes = uint64_t(png_get_image_width(png, info)) *
                                   png_get_image_height(png, info) * png_get_channels(png, info) *
                                   png_get_bit_depth(png, info) / 8;
    if (declaredBytes / kMaxInflateRatio > bytes.size()) {
        message = "image data too short for " + std::to_string(png_get_image_width(png, info)) +
                  " x " + std::to_string(png_get_image_height(png, info)) + " pixels";
        png_longjmp(png, 1);
    }
    // Everything becomes 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    bitmap = CreateBitmap32(int(width), int(height));
    if (!bitmap) png_error(png, "image too large");
    image.resize(size_t(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    HBITMAP result = bitmap;
    uint32_t* pixels = BitmapPixels(result);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const uint8_t* p = image.data() + i * 4;
        unsigned a = p[3];
        pixels[i] = (uint32_t(p[0] * a / 255) << 16) | (uint32_t(p[1] * a / 255) << 8) |
                    uint32_t(p[2] * a / 255);
    }
    return result;
}

Result<HBITMAP> LoadPng(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return bytes.error();
    return DecodePng(*bytes);
}

}  // namespace platform
