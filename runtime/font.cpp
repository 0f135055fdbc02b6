// Font and picture objects.
#include "runtime/font.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/gfx/png.h"
#include "platform/paths.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

// Holds the font and picture objects that forms draw with, and saves and loads both through
// property bags. A Font is a description that becomes a GDI font when Handle is first called; its
// setters end in Changed, which drops that font so that the next Handle call makes a new one. A
// Picture owns its bitmap and enters itself in a process-wide table guarded by a mutex, so that a
// 32-bit handle can lead back to the live object. FontFromBag, PictureFromBag and LoadPicture
// build these objects and turn failures into run-time errors.
Font::Font(std::u16string name, double size, bool bold) : name_(std::move(name)), size_(size) {
    SetBold(bold);
}

Font::~Font() {
    if (handle_) DeleteObject(handle_);
}

const host::InterfaceInfo& Font::Interface() {
    using host::Arg;
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<Font>(u"IFontDisp",
                                     host::Guid("{BEF6E003-A874-101A-8BBA-00AA00300CAB}"),
                                     host::kDispatchOnly, u"Font object")
            .Property(u"Name", 0, &Font::Name, &Font::SetName)
            .Property(u"Size", 2, &Font::Size, &Font::SetSize)
            .Property(u"Bold", 3, &Font::Bold, &Font::SetBold)
            .Property(u"Italic", 4, &Font::Italic, &Font::SetItalic)
            .Property(u"Underline", 5, &Font::Underline, &Font::SetUnderline)
            .Property(u"Strikethrough", 6, &Font::Strikethrough, &Font::SetStrikethrough)
            .Property(u"Weight", 7, &Font::Weight, &Font::SetWeight)
            .Property(u"Charset", 8, &Font::Charset, &Font::SetCharset)
            .Build();
    return info;
}

const host::CoClassInfo* Font::ClassInfo() {
    static const host::CoClassInfo info{
        u"StdFont", CLSID_StdFont, u"Standard font", &Interface(), nullptr, true, false};
    return &info;
}

host::ComPtr<Font> Font::Clone() const {
    // The constructor gives the copy a normal weight, which the next line replaces with the exact
    // one; passing only Bold would lose a weight such as 500. The copy starts without a GDI font,
    // so each object deletes only what it made.
    auto copy = host::MakeObject<Font>(name_, size_);
    copy->weight_ = weight_;
    copy->italic_ = italic_;
    copy->underline_ = underline_;
    copy->strikethrough_ = strikethrough_;
    copy->charset_ = charset_;
    return copy;
}

// The old font is deleted here, so a caller that kept the result of Handle must ask again after a
// property change.
void Font::Changed() {
    if (handle_) DeleteObject(handle_);
    handle_ = nullptr;
}

void Font::SetName(std::u16string name) {
    Store(name_, std::move(name));
}

host::Status Font::SetSize(double points) {
    // The negated range also refuses NaN, for which the comparisons are false. A refused size
    // leaves the old size and the GDI font in place.
    if (!(points > 0 && points <= 2048)) return host::RuntimeError(host::kErrInvalidPropertyValue);
    size_ = points;
    Changed();
    return {};
}

// Bold is not stored by itself: it sets weight 700 or 400, and Bold() reads 600 and up as bold.
// SetBold(true) on a font of weight 900 thus lowers it to 700.
void Font::SetBold(bool bold) {
    SetWeight(bold ? FW_BOLD : FW_NORMAL);
}

void Font::SetWeight(int16_t weight) {
    Store(weight_, weight);
}

void Font::SetItalic(bool italic) {
    Store(italic_, italic);
}

void Font::SetUnderline(bool underline) {
    Store(underline_, underline);
}

void Font::SetStrikethrough(bool strikethrough) {
    Store(strikethrough_, strikethrough);
}

void Font::SetCharset(int16_t charset) {
    Store(charset_, charset);
}

LOGFONT Font::Description() const {
    LOGFONT lf;
    // An inch has 1440 twips, so dividing by the twips per pixel gives the dots per inch: 1440 /
    // 15 = 96.
    lf.lfHeight = FontHeightForPoints(size_, 1440 / Screen::TwipsPerPixelY());
    lf.lfWeight = weight_;
    lf.lfItalic = italic_;
    lf.lfUnderline = underline_;
    lf.lfStrikeOut = strikethrough_;
    // LOGFONT keeps the character set in one byte, so only the low 8 bits count.
    lf.lfCharSet = uint8_t(charset_);
    lf.lfFaceName = name_;
    return lf;
}

HFONT Font::Handle() {
    if (!handle_) handle_ = CreateFontIndirect(Description());
    return handle_;
}

// Compares the description alone, so a fresh Clone equals its source whether or not either has
// made its GDI font. Names differ by case here.
bool Font::SameAs(const Font& other) const {
    return name_ == other.name_ && size_ == other.size_ && weight_ == other.weight_ &&
           italic_ == other.italic_ && underline_ == other.underline_ &&
           strikethrough_ == other.strikethrough_ && charset_ == other.charset_;
}

host::HRESULT Font::GetClassID(host::GUID* clsid) {
    if (!clsid) return host::E_POINTER;
    *clsid = CLSID_StdFont;
    return host::S_OK;
}

// Repeats the member initialisers of the class; the two must be changed together.
host::HRESULT Font::InitNew() {
    name_ = u"MS Sans Serif";
    size_ = 8.25;
    weight_ = FW_NORMAL;
    italic_ = underline_ = strikethrough_ = false;
    charset_ = 0;
    Changed();
    return host::S_OK;
}

host::HRESULT Font::Load(host::IPropertyBag* bag) {
    // Every value is read first, so that a damaged entry changes nothing.
    auto name = host::ReadProperty(bag, u"Name", host::Variant(name_));
    auto size = host::ReadProperty(bag, u"Size", host::Variant(size_));
    auto weight = host::ReadProperty(bag, u"Weight", host::Variant(weight_));
    auto italic = host::ReadProperty(bag, u"Italic", host::Variant(italic_));
    auto underline = host::ReadProperty(bag, u"Underline", host::Variant(underline_));
    auto strike = host::ReadProperty(bag, u"Strikethrough", host::Variant(strikethrough_));
    auto charset = host::ReadProperty(bag, u"Charset", host::Variant(charset_));
    if (!name || !size || !weight || !italic || !underline || !strike || !charset) {
        return host::E_INVALIDARG;
    }
    // The same limits as in SetSize, repeated because size_ is assigned directly below.
    if (!(size->R8() > 0 && size->R8() <= 2048)) return host::E_INVALIDARG;
    name_ = name->Str();
    size_ = size->R8();
    weight_ = weight->I2();
    italic_ = italic->Bool();
    underline_ = underline->Bool();
    strikethrough_ = strike->Bool();
    charset_ = charset->I2();
    Changed();
    return host::S_OK;
}

host::HRESULT Font::Save(host::IPropertyBag* bag, bool, bool) {
    if (!bag) return host::E_POINTER;
    // Bold has no entry, since Weight carries it.
    const std::pair<const char16_t*, host::Variant> values[] = {
        {u"Name", host::Variant(name_)},
        {u"Size", host::Variant(size_)},
        {u"Charset", host::Variant(charset_)},
        {u"Weight", host::Variant(weight_)},
        {u"Underline", host::Variant(underline_)},
        {u"Italic", host::Variant(italic_)},
        {u"Strikethrough", host::Variant(strikethrough_)}};
    for (const auto& [name, value] : values) {
        host::HRESULT hr = bag->Write(name, value);
        if (host::Failed(hr)) return hr;
    }
    return host::S_OK;
}

host::Result<host::ComPtr<Font>> FontFromBag(const host::Variant& saved) {
    host::ComPtr<host::IPropertyBag> bag;
    if (saved.vt() == host::VT_UNKNOWN || saved.vt() == host::VT_DISPATCH) {
        bag = saved.UnknownValue().As<host::IPropertyBag>();
    }
    if (!bag) return host::RuntimeError(host::kErrTypeMismatch);
    auto font = host::MakeObject<Font>();
    if (host::Failed(font->Load(bag.get())))
        return host::RuntimeError(host::kErrInvalidPropertyValue);
    return font;
}

host::ComPtr<Font> DefaultFont() {
    return host::MakeObject<Font>();
}

namespace {

// The handles of the live pictures. `mutex` guards every member.
struct PictureHandles {
    std::mutex mutex;
    std::unordered_map<int32_t, Picture*> live;
    int32_t next = 1;
};

PictureHandles& TheHandles() {
    static PictureHandles* h = new PictureHandles;  // pictures may outlive statics
    return *h;
}

}  // namespace

Picture::Picture(HBITMAP bitmap) : bitmap_(bitmap) {
    PictureHandles& h = TheHandles();
    std::lock_guard lock(h.mutex);
    while (h.next == 0 || h.next == -1 || h.live.count(h.next)) ++h.next;
    // The loop above has moved next past 0, -1 and the handles still in use, so a number can come
    // back only after its picture is gone.
    handle_ = h.next++;
    h.live[handle_] = this;
}

Picture::~Picture() {
    {
        // The entry goes first, so that FromHandle cannot find a picture whose bitmap is already
        // deleted.
        PictureHandles& h = TheHandles();
        std::lock_guard lock(h.mutex);
        h.live.erase(handle_);
    }
    DeleteObject(bitmap_);
}

Picture* Picture::FromHandle(int32_t handle) {
    PictureHandles& h = TheHandles();
    std::lock_guard lock(h.mutex);
    auto it = h.live.find(handle);
    return it == h.live.end() ? nullptr : it->second;
}

const host::InterfaceInfo& Picture::Interface() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<Picture>(u"IPictureDisp",
                                        host::Guid("{7BF80981-BF32-101A-8BBB-00AA00300CAB}"),
                                        host::kDispatchOnly, u"Picture object")
            .Get(u"Handle", 0, &Picture::Handle)
            .Get(u"hPal", 2, &Picture::hPal)
            .Get(u"Type", 3, &Picture::Type)
            .Get(u"Width", 4, &Picture::Width)
            .Get(u"Height", 5, &Picture::Height)
            .Build();
    return info;
}

int32_t Picture::PixelWidth() const {
    return GetBitmapSize(bitmap_).cx;
}
int32_t Picture::PixelHeight() const {
    return GetBitmapSize(bitmap_).cy;
}

// HIMETRIC: 2540 per inch; 1440 twips per inch.
int32_t Picture::Width() const {
    // At 15 twips per pixel, 100 pixels are 1500 twips, and 1500 * 2540 / 1440 = 2645.8 rounds to
    // 2646.
    return int32_t(std::lround(Screen::TwipsX(PixelWidth()) * 2540.0 / 1440.0));
}
int32_t Picture::Height() const {
    return int32_t(std::lround(Screen::TwipsY(PixelHeight()) * 2540.0 / 1440.0));
}

void Picture::Render(HDC dc, const RECT& rect) const {
    // StretchBlt copies between DCs, so the bitmap is selected into a memory DC. The previous
    // bitmap goes back before that DC is deleted, which frees bitmap_ for the next one: GDI allows
    // a bitmap in one DC at a time.
    HDC source = CreateCompatibleDC(dc);
    HBITMAP old = SelectObject(source, bitmap_);
    StretchBlt(dc, rect.left, rect.top, rect.Width(), rect.Height(), source, 0, 0, PixelWidth(),
               PixelHeight(), SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::u16string ToBase64(std::string_view bytes) {
    std::u16string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= uint8_t(bytes[i + 2]);
        for (size_t k = 0; k < 4; ++k) {
            // With r bytes left (up to 3), r + 1 characters carry data and the rest are padding.
            // The single byte 'M' (0x4D) gives "TQ==": its high 6 bits are 19, 'T', and its low 2
            // bits with four zeros are 16, 'Q'.
            out += k <= bytes.size() - i ? char16_t(kBase64[(n >> (18 - 6 * k)) & 63]) : u'=';
        }
    }
    return out;
}

// Decodes base64 text; nothing for text with other characters.
std::optional<std::string> FromBase64(std::u16string_view text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char16_t c : text) {
        if (c == u'=') break;
        // Characters from 128 up are refused before the cast to char could turn them into a valid
        // letter. strchr also finds the terminating zero, hence the separate test for it below.
        const char* at = c < 128 ? std::strchr(kBase64, char(c)) : nullptr;
        if (!at || c == 0) return std::nullopt;
        bits = (bits << 6) | uint32_t(at - kBase64);
        if (++count == 4) {
            out += char(bits >> 16);
            out += char(bits >> 8);
            out += char(bits);
            bits = 0;
            count = 0;
        }
    }
    // A single left-over character holds 6 bits, too few for a byte.
    if (count == 1) return std::nullopt;
    // Two characters hold 12 bits, the low 4 of them filler; three hold 18, with 2 filler bits.
    // "TQ" gives 19 * 64 + 16 = 1232, and 1232 >> 4 = 77, which is 'M' again.
    if (count >= 2) out += char(bits >> (count == 2 ? 4 : 10));
    if (count == 3) out += char(bits >> 2);
    return out;
}

}  // namespace

host::HRESULT Picture::GetClassID(host::GUID* clsid) {
    if (!clsid) return host::E_POINTER;
    *clsid = CLSID_StdPicture;
    return host::S_OK;
}

host::HRESULT Picture::Load(host::IPropertyBag* bag) {
    auto data = host::ReadProperty(bag, u"Data", host::Variant(u""));
    if (!data) return host::E_INVALIDARG;
    auto bytes = FromBase64(data->Str());
    if (!bytes) return host::E_INVALIDARG;
    auto bitmap = DecodePng(*bytes);
    if (!bitmap) return host::E_INVALIDARG;
    // The old bitmap goes only once the new one has decoded. The picture's handle stays the same,
    // but an HBITMAP taken from Bitmap() earlier is no longer valid.
    DeleteObject(bitmap_);
    bitmap_ = *bitmap;
    return host::S_OK;
}

host::HRESULT Picture::Save(host::IPropertyBag* bag, bool, bool) {
    if (!bag) return host::E_POINTER;
    auto png = EncodePng(bitmap_);
    if (!png) return host::E_FAIL;
    return bag->Write(u"Data", host::Variant(ToBase64(*png)));
}

host::Result<host::ComPtr<Picture>> PictureFromBag(const host::Variant& saved) {
    host::ComPtr<host::IPropertyBag> bag;
    if (saved.vt() == host::VT_UNKNOWN || saved.vt() == host::VT_DISPATCH) {
        bag = saved.UnknownValue().As<host::IPropertyBag>();
    }
    if (!bag) return host::RuntimeError(host::kErrTypeMismatch);
    // Load deletes the bitmap it replaces, so the new picture starts with a 1 by 1 placeholder.
    auto picture = host::MakeObject<Picture>(CreateBitmap32(1, 1));
    if (host::Failed(picture->Load(bag.get()))) return host::RuntimeError(host::kErrInvalidPicture);
    return picture;
}

host::Result<host::ComPtr<Picture>> LoadPicture(const std::string& path) {
    // Tested apart from the decoding, so that a missing file and a damaged one give different
    // errors.
    if (!FileExists(NativePath(path))) return host::RuntimeError(host::kErrFileNotFound);
    auto bitmap = LoadPng(NativePath(path));
    if (!bitmap) return host::RuntimeError(host::kErrInvalidPicture);
    return host::MakeObject<Picture>(*bitmap);
}

}  // namespace runtime
