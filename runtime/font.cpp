// Font and picture objects.
#include "runtime/font.h"

#include <cmath>

#include "platform/gfx/png.h"
#include "platform/paths.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

Font::Font(std::u16string name, double size, bool bold) : name_(std::move(name)), size_(size) {
    SetBold(bold);
}

Font::~Font() {
    if (handle_) DeleteObject(handle_);
}

std::shared_ptr<Font> Font::Clone() const {
    auto copy = std::make_shared<Font>();
    copy->name_ = name_;
    copy->size_ = size_;
    copy->weight_ = weight_;
    copy->italic_ = italic_;
    copy->underline_ = underline_;
    copy->strikethrough_ = strikethrough_;
    copy->charset_ = charset_;
    return copy;
}

void Font::Changed() {
    if (handle_) DeleteObject(handle_);
    handle_ = nullptr;
}

void Font::SetName(std::u16string name) {
    name_ = std::move(name);
    Changed();
}

bool Font::SetSize(double points) {
    if (!(points > 0 && points <= 2048)) return false;
    size_ = points;
    Changed();
    return true;
}

void Font::SetBold(bool bold) {
    SetWeight(bold ? FW_BOLD : FW_NORMAL);
}

void Font::SetWeight(int16_t weight) {
    weight_ = weight;
    Changed();
}

void Font::SetItalic(bool italic) {
    italic_ = italic;
    Changed();
}

void Font::SetUnderline(bool underline) {
    underline_ = underline;
    Changed();
}

void Font::SetStrikethrough(bool strikethrough) {
    strikethrough_ = strikethrough;
    Changed();
}

void Font::SetCharset(int16_t charset) {
    charset_ = charset;
    Changed();
}

LOGFONT Font::Description() const {
    LOGFONT lf;
    lf.lfHeight = FontHeightForPoints(size_, 1440 / Screen::TwipsPerPixelY());
    lf.lfWeight = weight_;
    lf.lfItalic = italic_;
    lf.lfUnderline = underline_;
    lf.lfStrikeOut = strikethrough_;
    lf.lfCharSet = uint8_t(charset_);
    lf.lfFaceName = name_;
    return lf;
}

HFONT Font::Handle() {
    if (!handle_) handle_ = CreateFontIndirect(Description());
    return handle_;
}

bool Font::SameAs(const Font& other) const {
    return name_ == other.name_ && size_ == other.size_ && weight_ == other.weight_ &&
           italic_ == other.italic_ && underline_ == other.underline_ &&
           strikethrough_ == other.strikethrough_ && charset_ == other.charset_;
}

std::shared_ptr<Font> DefaultFont() {
    return std::make_shared<Font>();
}

Picture::Picture(HBITMAP bitmap) : bitmap_(bitmap) {}

Picture::~Picture() {
    DeleteObject(bitmap_);
}

int32_t Picture::PixelWidth() const {
    return GetBitmapSize(bitmap_).cx;
}
int32_t Picture::PixelHeight() const {
    return GetBitmapSize(bitmap_).cy;
}

// HIMETRIC: 2540 per inch; 1440 twips per inch.
int32_t Picture::Width() const {
    return int32_t(std::lround(Screen::TwipsX(PixelWidth()) * 2540.0 / 1440.0));
}
int32_t Picture::Height() const {
    return int32_t(std::lround(Screen::TwipsY(PixelHeight()) * 2540.0 / 1440.0));
}

void Picture::Render(HDC dc, const RECT& rect) const {
    HDC source = CreateCompatibleDC(dc);
    HBITMAP old = SelectObject(source, bitmap_);
    StretchBlt(dc, rect.left, rect.top, rect.Width(), rect.Height(), source, 0, 0, PixelWidth(),
               PixelHeight(), SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

Result<std::shared_ptr<Picture>> LoadPicture(const std::string& path) {
    if (!FileExists(NativePath(path))) return Error{53, "File not found"};
    auto bitmap = LoadPng(NativePath(path));
    if (!bitmap) return Error{481, "Invalid picture"};
    return std::make_shared<Picture>(*bitmap);
}

}  // namespace runtime
