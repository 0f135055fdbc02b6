// Font and picture objects of the host run time.
//
// A Font is a description (name, size in points, bold, italic, underline,
// strikethrough, weight, character set) that realises a drawing font on
// demand; it is an automation object shared by reference (host::ComPtr) and
// copied with Clone, so a control can keep its own copy or share the
// caller's.
// A Picture owns a bitmap and is an automation object too; pictures are
// loaded from PNG files.
//
// Threads: fonts and pictures belong to the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/interface_builder.h"
#include "host/persist.h"
#include "platform/gfx/gdi.h"
#include "platform/result.h"

namespace runtime {

// The standard font object: an automation object (class "StdFont") that
// hosts and controls pass by reference, and that persists itself into a
// property bag as a nested object and into a stream as its entries (Name,
// Size, Weight, Italic, Underline, Strikethrough, Charset; the layout of
// host/stream_persist.h). The process makes it by its class identifier.
class Font
    : public host::DispatchObject<Font, host::IPersistPropertyBag, host::IPersistStreamInit> {
  public:
    Font() = default;
    Font(std::u16string name, double size, bool bold = false);
    ~Font() override;

    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();

    // A new font object with the same description.
    host::ComPtr<Font> Clone() const;

    std::u16string Name() const { return name_; }
    void SetName(std::u16string name);
    double Size() const { return size_; }
    // Sizes at or below 0 or above 2048 points are refused (error 380).
    host::Status SetSize(double points);
    bool Bold() const { return weight_ >= 600; }
    void SetBold(bool bold);
    int16_t Weight() const { return weight_; }
    void SetWeight(int16_t weight);
    bool Italic() const { return italic_; }
    void SetItalic(bool italic);
    bool Underline() const { return underline_; }
    void SetUnderline(bool underline);
    bool Strikethrough() const { return strikethrough_; }
    void SetStrikethrough(bool strikethrough);
    int16_t Charset() const { return charset_; }
    void SetCharset(int16_t charset);

    // The drawing font, made on first use after a change; owned by the Font.
    platform::HFONT Handle();
    platform::LOGFONT Description() const;
    bool SameAs(const Font& other) const;

    // IPersistPropertyBag: Name, Size, Bold, Italic, Underline, Strikethrough,
    // Weight and Charset by name.
    host::HRESULT GetClassID(host::GUID* clsid) override;
    host::HRESULT InitNew() override;
    host::HRESULT Load(host::IPropertyBag* bag) override;
    host::HRESULT Save(host::IPropertyBag* bag, bool clearDirty, bool saveAll) override;
    // IPersistStreamInit; a stream that ends early or holds a size outside
    // what SetSize takes fails the load (E_FAIL) and changes nothing.
    host::HRESULT IsDirty() override { return host::S_FALSE; }
    host::HRESULT Load(host::IStream* stream) override;
    host::HRESULT Save(host::IStream* stream, bool clearDirty) override;

  private:
    void Changed();
    // Stores a property and drops the drawing font made from the old value.
    template <class T, class V>
    void Store(T& member, V&& value) {
        member = std::forward<V>(value);
        Changed();
    }
    std::u16string name_ = u"MS Sans Serif";
    double size_ = 8.25;
    int16_t weight_ = platform::FW_NORMAL;
    bool italic_ = false, underline_ = false, strikethrough_ = false;
    int16_t charset_ = 0;
    platform::HFONT handle_ = nullptr;
};

inline const host::GUID CLSID_StdFont = host::Guid("{0BE35203-8F91-11CE-9DE3-00AA004BB851}");

// A font object read back from the nested bag a font saved itself into (the
// value ReadProperty gives for an "Object" entry); error 13 for anything else.
host::Result<host::ComPtr<Font>> FontFromBag(const host::Variant& saved);

// The default font of forms and controls: 8-point "MS Sans Serif".
host::ComPtr<Font> DefaultFont();

// The standard picture object: an automation object (IPictureDisp) that owns
// a bitmap. Automation carries its handle as a 32-bit value; the handle is
// never 0 or -1 and FromHandle finds the picture while it lives. A picture
// saves itself into a property bag as a nested object whose "Data" entry is
// the PNG image in base64 text.
class Picture : public host::DispatchObject<Picture, host::IPersistPropertyBag> {
  public:
    // Takes ownership of the bitmap.
    explicit Picture(platform::HBITMAP bitmap);
    ~Picture() override;

    static const host::InterfaceInfo& Interface();
    // The live picture with this handle, or null.
    static Picture* FromHandle(int32_t handle);

    platform::HBITMAP Bitmap() const { return bitmap_; }
    int32_t Handle() const { return handle_; }
    int32_t hPal() const { return 0; }
    int16_t Type() const { return 1; }  // a bitmap
    int32_t PixelWidth() const;
    int32_t PixelHeight() const;
    // Size in HIMETRIC (hundredths of a millimetre), as pictures report it.
    int32_t Width() const;
    int32_t Height() const;
    // Draws the picture into the rectangle, scaled to fit it.
    void Render(platform::HDC dc, const platform::RECT& rect) const;

    host::HRESULT GetClassID(host::GUID* clsid) override;
    host::HRESULT InitNew() override { return host::S_OK; }
    // Replaces the bitmap with the one in the bag; E_INVALIDARG (and the
    // picture unchanged) for a missing or damaged image.
    host::HRESULT Load(host::IPropertyBag* bag) override;
    host::HRESULT Save(host::IPropertyBag* bag, bool clearDirty, bool saveAll) override;

  private:
    platform::HBITMAP bitmap_;
    int32_t handle_;
};

inline const host::GUID CLSID_StdPicture = host::Guid("{0BE35204-8F91-11CE-9DE3-00AA004BB851}");

// A picture read back from the nested bag it saved itself into; error 13 for
// anything else, 481 "Invalid picture" for a damaged image.
host::Result<host::ComPtr<Picture>> PictureFromBag(const host::Variant& saved);

// Loads a picture file (PNG). Errors: 53 "File not found", 481 "Invalid
// picture".
host::Result<host::ComPtr<Picture>> LoadPicture(const std::string& path);

}  // namespace runtime
