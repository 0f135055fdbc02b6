// fillGauge.ocx: the type library FILLGAUGELib with the level gauge control
// fillGauge and its three property page classes. The values and the paint
// are gauge.h's; this file binds them to the dual interface IfillGauge, the
// container (IControl), property bag and stream persistence, and
// registration.
#include "fillgauge/gauge.h"
#include "fillgauge/ifillgauge.h"
#include "fillgauge/property_pages.h"
#include "host/control.h"
#include "host/control_state.h"
#include "host/module.h"
#include "host/stream_persist.h"
#include "paint/paint.h"
#include "platform/window.h"

namespace fillgauge {

namespace {

using host::Arg;
using host::ComPtr;
using host::DISPID;
using host::HRESULT;
using host::Variant;
using platform::OLE_COLOR;

// These are the standard OLE stock ids for Font and Text. The positive ids below are the control's
// own.
constexpr DISPID kDispFont = -512, kDispText = -517;
// The values run on from 1 to 18 in this order. Clients that bind by id depend on them, so a new
// entry belongs at the end: one put in the middle would renumber everything after it.
enum : DISPID {
    kDispBackgroundColor = 1,
    kDispActiveNormal,
    kDispUnActiveNormal,
    kDispActiveDanger,
    kDispUnActiveDanger,
    kDispMinimal,
    kDispCurrent,
    kDispNormalZone,
    kDispDangerZone,
    kDispBarStyle,
    kDispOrientation,
    kDispSegmentSize,
    kDispBorderStyle,
    kDispOffsetLeft,
    kDispOffsetTop,
    kDispOffsetRight,
    kDispOffsetBottom,
    kDispTextAlignment,
};

// Two inches square until the container sizes the control.
constexpr host::Extent kDefaultExtent{5080, 5080};

// The default caption font: 10-point bold "MS Sans Serif".
ComPtr<runtime::Font> DefaultCaptionFont() {
    return host::MakeObject<runtime::Font>(u"MS Sans Serif", 10.0, true);
}

// Setters store what they are given and announce it through Changed. Relations between the values
// are repaired later, when Paint hands values_ to PaintGauge by reference. With the default zones,
// a CurrentValue of 50 therefore reads back as 50 until the next paint, which lowers it to the
// danger zone's 40. Because of this the scale values can be put in any order, even when they
// contradict each other for a moment.
class FillGauge
    : public host::DualObject<FillGauge, IfillGauge, host::IControl, host::IPersistPropertyBag,
                              host::IPersistStreamInit, runtime::IPropertyPages> {
  public:
    FillGauge() : font_(DefaultCaptionFont()) {}
    // The window exists only if the control was ever shown.
    ~FillGauge() override {
        if (window_) platform::DestroyWindow(window_);
    }

    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();

    // ---- IfillGauge ----
    void PutRefFont(ComPtr<runtime::Font> font) override { Changed(kDispFont, font_ = font); }
    // Takes a clone, so later changes to the caller's font do not reach the gauge, whereas
    // PutRefFont shares the caller's object. Null is accepted by both and leaves the gauge without
    // a font.
    void PutFont(ComPtr<runtime::Font> font) override {
        Changed(kDispFont, font_ = font ? font->Clone() : nullptr);
    }
    ComPtr<runtime::Font> Font() override { return font_; }
    void PutText(std::u16string text) override { Changed(kDispText, text_ = std::move(text)); }
    std::u16string Text() override { return text_; }

// Writes a getter and a setter for a property that is stored as given, with no range check.
// BarStyle and BarSegmentSize are written out by hand below because each depends on the other.
#define FILLGAUGE_PROPERTY(Type, Name, member, id) \
    Type Name() override {                         \
        return member;                             \
    }                                              \
    void Put##Name(Type value) override {          \
        Changed(id, member = value);               \
    }
    // Odd values are kept here and dealt with when painting: offsets of 0 or less do not shrink
    // the bar, an unknown orientation fills from the bottom up, and an unknown bar style paints a
    // solid bar.
    FILLGAUGE_PROPERTY(OLE_COLOR, BackgroundColor, ap_.backColor, kDispBackgroundColor)
    FILLGAUGE_PROPERTY(OLE_COLOR, ActiveNormalZoneColor, ap_.activeNormal, kDispActiveNormal)
    FILLGAUGE_PROPERTY(OLE_COLOR, UnActiveNormalZoneColor, ap_.unActiveNormal, kDispUnActiveNormal)
    FILLGAUGE_PROPERTY(OLE_COLOR, ActiveDangerZoneColor, ap_.activeDanger, kDispActiveDanger)
    FILLGAUGE_PROPERTY(OLE_COLOR, UnActiveDangerZoneColor, ap_.unActiveDanger, kDispUnActiveDanger)
    FILLGAUGE_PROPERTY(int32_t, MinimalValue, values_.minimal, kDispMinimal)
    FILLGAUGE_PROPERTY(int32_t, CurrentValue, values_.current, kDispCurrent)
    FILLGAUGE_PROPERTY(int32_t, NormalZoneValue, values_.normalZone, kDispNormalZone)
    FILLGAUGE_PROPERTY(int32_t, DangerZoneValue, values_.dangerZone, kDispDangerZone)
    FILLGAUGE_PROPERTY(int32_t, BarOrientation, ap_.orientation, kDispOrientation)
    FILLGAUGE_PROPERTY(int32_t, BorderStyle, ap_.borderStyle, kDispBorderStyle)
    FILLGAUGE_PROPERTY(int32_t, BarOffsetLeft, ap_.offsetLeft, kDispOffsetLeft)
    FILLGAUGE_PROPERTY(int32_t, BarOffsetTop, ap_.offsetTop, kDispOffsetTop)
    FILLGAUGE_PROPERTY(int32_t, BarOffsetRight, ap_.offsetRight, kDispOffsetRight)
    FILLGAUGE_PROPERTY(int32_t, BarOffsetBottom, ap_.offsetBottom, kDispOffsetBottom)
    FILLGAUGE_PROPERTY(int32_t, TextAlignment, ap_.textAlignment, kDispTextAlignment)
#undef FILLGAUGE_PROPERTY
    int32_t BarStyle() override {
        return ap_.barStyle;
    }
    void PutBarStyle(int32_t value) override {
        // Changing the style also resets the segment size to 2, so a size must be put after its
        // style. Putting style 3 and then size 8 leaves 8, while the reverse order leaves 2. The
        // saved property list below keeps BarStyle ahead of BarSegmentSize for the same reason.
        ap_.barStyle = value;
        Changed(kDispBarStyle, ap_.segmentSize = 2);
    }
    int32_t BarSegmentSize() override {
        return ap_.segmentSize;
    }
    void PutBarSegmentSize(int32_t value) override {
        // The size is fitted to the current style: a request for 7 is stored as 7 under style 3,
        // as 20 under style 2 and as 2 under any other. The result is never below 2, which
        // PaintGauge asserts.
        Changed(kDispSegmentSize, ap_.segmentSize = SegmentSizeFor(ap_.barStyle, value));
    }

    // ---- the font as dispatch binds it ----
    // A put takes a font object or the nested bag a font saved itself into;
    // nothing (or Nothing) empties the member.
    host::Status PutFontFrom(Variant font) {
        return StoreFont(std::move(font), true);
    }
    host::Status PutRefFontFrom(Variant font) {
        return StoreFont(std::move(font), false);
    }
    // Hands out the font the gauge itself holds, not a clone, or null when there is none.
    ComPtr<host::IDispatch> FontObject() {
        return font_ ? font_->AsDispatch() : nullptr;
    }
    // Colours travel as longs.
    template <OLE_COLOR (FillGauge::*Get)()>
    int32_t ColorLong() {
        // The cast keeps all 32 bits. A system colour such as 0x8000000F travels as the negative
        // long -2147483633 and PutColorLong turns it back into the same colour.
        return static_cast<int32_t>((this->*Get)());
    }
    template <void (FillGauge::*Put)(OLE_COLOR)>
    void PutColorLong(int32_t value) {
        (this->*Put)(static_cast<OLE_COLOR>(value));
    }

    // ---- IControl ----
    void SetSite(host::IControlSite* site) override {
        state_.SetSite(site);
    }
    platform::HWND Window() override {
        return window_;
    }
    // Nothing in the paint depends on the container's ambient properties, so their changes need no
    // action.
    void OnAmbientChanged(DISPID) override {}
    void Paint(platform::HDC dc, const host::Rect& bounds) override {
        // This call may change values_, since PaintGauge puts the four scale values in order
        // before it draws. Without a font the handle is null and the caption is drawn in whatever
        // font the DC has selected.
        PaintGauge(dc, platform::RECT{bounds.left, bounds.top, bounds.right, bounds.bottom},
                   values_, ap_, text_, font_ ? font_->Handle() : nullptr);
    }
    void Resize(int32_t width, int32_t height) override {
        // An inch is 1440 twips or 2540 himetric units, so a width of 2880 twips is stored as
        // 5080. The extent is kept for the stream format, which saves it with the properties.
        extent_ = host::Extent{paint::TwipsToHimetric(width), paint::TwipsToHimetric(height)};
    }
    void Show(bool visible) override {
        // The window is created on the first request to be visible. Hiding a control that was
        // never shown creates nothing.
        if (visible && !window_)
            window_ = paint::CreatePaintedWindow(state_.ContainerWindow(), u"fillGaugeWindow");
        if (window_) platform::ShowWindow(window_, visible ? platform::SW_SHOW : platform::SW_HIDE);
    }

    // ---- IPersistPropertyBag, IPersistStreamInit ----
    // The list of saved properties holds everything but the font, which
    // comes last: a bag gets it only when the control has one; a stream
    // always has its entry (an empty object when there is none).
    HRESULT GetClassID(host::GUID* clsid) override {
        if (!clsid) return host::E_POINTER;
        *clsid = kClsid;
        return host::S_OK;
    }
    HRESULT InitNew() override {
        // The list restores its defaults through the control's own dispatch interface, so the
        // ordinary setters run and mark the control as changed. That is why the dirty flag is
        // cleared last. The font is not in the list and is reset separately.
        if (!Persistence().InitNew(AsDispatch())) return host::E_FAIL;
        font_ = DefaultCaptionFont();
        state_.SetDirty(false);
        return host::S_OK;
    }
    HRESULT Load(host::IPropertyBag* bag) override {
        if (!bag) return host::E_POINTER;
        bool loaded = Persistence().Load(AsDispatch(), bag).ok();
        Variant font;
        // The font is tried even if the list failed, and a bag without one leaves the current font
        // in place. A font that cannot be used fails the whole load, but properties already put
        // are not rolled back.
        if (host::Succeeded(bag->Read(u"Font", &font)) && !StoreFont(font, true)) loaded = false;
        return loaded ? host::S_OK : host::E_INVALIDARG;
    }
    HRESULT Save(host::IPropertyBag* bag, bool, bool) override {
        if (!bag) return host::E_POINTER;
        if (!Persistence().Save(AsDispatch(), bag)) return host::E_FAIL;
        if (font_ && host::Failed(bag->Write(u"Font", Variant(FontObject())))) return host::E_FAIL;
        // Reached only when every write has succeeded, so a control whose save failed still
        // reports itself as changed.
        state_.SetDirty(false);
        return host::S_OK;
    }
    HRESULT IsDirty() override {
        // S_OK means there are unsaved changes and S_FALSE means there are none. Both are success
        // codes, so a caller has to compare with S_OK and not merely test for success.
        return state_.IsDirty() ? host::S_OK : host::S_FALSE;
    }
    HRESULT Load(host::IStream* stream) override {
        if (!stream) return host::E_POINTER;
        // Like the list before it, the font entry ends the load quietly when
        // it cannot be read.
        if (!host::LoadFromStream(Persistence(), AsDispatch(), stream, &extent_))
            return host::E_FAIL;
        // The font entry follows the list and the extent, in the order Save writes them. If it is
        // missing or unusable, the gauge keeps the font it had and the load still succeeds, unlike
        // a load from a bag.
        if (host::Result<Variant> font = host::ReadStreamValue(stream))
            (void)StoreFont(*font, true);
        return host::S_OK;
    }
    HRESULT Save(host::IStream* stream, bool) override {
        if (!stream) return host::E_POINTER;
        // The font entry is written even when FontObject returns null. Read back, an empty object
        // makes StoreFont clear the font, so a gauge without a font stays without one.
        if (!host::SaveToStream(Persistence(), AsDispatch(), stream, extent_) ||
            !host::WriteStreamValue(stream, Variant(FontObject())))
            return host::E_FAIL;
        state_.SetDirty(false);
        return host::S_OK;
    }

    // ---- IPropertyPages ----
    std::vector<std::unique_ptr<runtime::PropertyPage>> CreatePages() override {
        return ControlPages();
    }

  private:
    static const host::PropertyPersistence& Persistence() {
        using P = host::PersistedProperty;
        auto entry = [](const char16_t* name, Variant value) { return P{name, name, value}; };
        // Built once and shared by all gauges. The defaults describe a half-full gauge: 20 on a
        // scale from 0 to 40, below the normal zone's end at 27, with the caption "Value = 20".
        // Colours are in COLORREF order, blue-green-red, so 0x00FF00 is green, 0x0000FF is red and
        // 0x808000 is teal.
        static const host::PropertyPersistence list(
            {entry(u"MinimalValue", Variant(int32_t{0})),
             entry(u"CurrentValue", Variant(int32_t{20})),
             entry(u"NormalZoneValue", Variant(int32_t{27})),
             entry(u"DangerZoneValue", Variant(int32_t{40})),
             entry(u"BarStyle", Variant(int32_t{1})), entry(u"BarOrientation", Variant(int32_t{0})),
             entry(u"BarSegmentSize", Variant(int32_t{2})),
             entry(u"BackgroundColor", Variant(int32_t{0x000000})),
             entry(u"ActiveNormalZoneColor", Variant(int32_t{0x00FF00})),
             entry(u"UnActiveNormalZoneColor", Variant(int32_t{0x808000})),
             entry(u"ActiveDangerZoneColor", Variant(int32_t{0x0000FF})),
             entry(u"UnActiveDangerZoneColor", Variant(int32_t{0x808000})),
             entry(u"BorderStyle", Variant(int32_t{3})),
             entry(u"BarOffsetLeft", Variant(int32_t{10})),
             entry(u"BarOffsetTop", Variant(int32_t{10})),
             entry(u"BarOffsetRight", Variant(int32_t{10})),
             entry(u"BarOffsetBottom", Variant(int32_t{20})),
             entry(u"Text", Variant(u"Value = @C")), entry(u"TextAlignment", Variant(int32_t{1}))},
            host::PropertyPersistence::SavePolicy::WriteAll);
        return list;
    }

    host::Status StoreFont(Variant given, bool copy) {
        // Callers may pass the variant by reference, so it is resolved before its type is
        // examined.
        Variant value = given.Deref();
        // Empty, Null and an object variant holding no object all mean "no font". Past this test
        // and the type check below, value is known to hold a real object.
        if (value.vt() == host::VT_EMPTY || value.vt() == host::VT_NULL ||
            ((value.vt() == host::VT_DISPATCH || value.vt() == host::VT_UNKNOWN) &&
             !value.UnknownValue())) {
            Changed(kDispFont, font_ = nullptr);
            return {};
        }
        if (value.vt() != host::VT_DISPATCH && value.vt() != host::VT_UNKNOWN)
            return host::RuntimeError(host::kErrTypeMismatch);
        // This reference keeps the object alive while the raw font pointer is in use, since the
        // interface pointer obtained for the cast is released at the end of that statement.
        ComPtr<host::IUnknown> object = value.UnknownValue();
        // The cast tells the two accepted kinds of object apart: a runtime font is used directly,
        // and anything else is tried as a bag that a font was saved into.
        auto* font = dynamic_cast<runtime::Font*>(object.As<host::IDispatch>().get());
        if (font) {
            ComPtr<runtime::Font> held(font);
            // Both paths go through the public setters, so a font set by dispatch or by a load is
            // announced like any other change.
            copy ? PutFont(held) : PutRefFont(held);
            return {};
        }
        host::Result<ComPtr<runtime::Font>> saved = runtime::FontFromBag(value);
        if (!saved) return saved.error();
        PutRefFont(*saved);  // a new object already
        return {};
    }

    // An accepted change: the control needs saving and a repaint.
    template <class Stored>
    void Changed(DISPID id, const Stored&) {
        // Callers write the assignment as the second argument, so the new value is already stored
        // when this body runs. Whoever reacts to the notice reads the new value, not the old one.
        state_.PropertyChanged(id);
        state_.Refresh();
    }

    Values values_;
    Appearance ap_;
    // Matches the Text default in the persistence list. Change the two together, or a newly
    // constructed gauge and one reset by InitNew will show different captions.
    std::u16string text_ = u"Value = @C";
    // May be null, and every use has to allow for that.
    ComPtr<runtime::Font> font_;
    host::ControlState state_;
    // In himetric units. The stream format saves and restores it, while the property bag format
    // does not carry it.
    host::Extent extent_ = kDefaultExtent;
    platform::HWND window_ = nullptr;
};

const host::InterfaceInfo& FillGauge::Interface() {
    using G = FillGauge;
    // The description is built on the first call and then lives as long as the module, so Library
    // can keep its address. This function must not call Library, which calls it while initialising
    // its own statics.
    static const host::InterfaceInfo info = [] {
        host::InterfaceBuilder<G> b(u"IfillGauge", IfillGauge::Iid(), host::kDual,
                                    u"IfillGauge Interface");
        // Put and PutRef share one id and differ in the kind of call: a plain put copies the font,
        // a put by reference shares it.
        b.PutRef(u"Font", kDispFont, &G::PutRefFontFrom, {Arg(u"pFont")}, u"property Font")
            .Put(u"Font", kDispFont, &G::PutFontFrom, {Arg(u"pFont")}, u"property Font")
            .Get(u"Font", kDispFont, &G::FontObject, {}, u"property Font")
            .Put(u"Text", kDispText, &G::PutText, {Arg(u"strText")}, u"property Text")
            .Get(u"Text", kDispText, &G::Text, {}, u"property Text");
        // Registers the getter and setter of one property under the same id, with the help text
        // made from the name, such as "property BarStyle". The accessors are generic parameters
        // because their types vary from one property to the next.
        auto property = [&b](const char16_t* name, DISPID id, auto get, auto put) {
            std::u16string help = std::u16string(u"property ") + name;
            b.Get(name, id, get, {}, help).Put(name, id, put, {Arg(u"newVal")}, help);
        };
        // Colours are registered through the ColorLong and PutColorLong adapters so that dispatch
        // sees plain longs, while the C++ methods keep OLE_COLOR.
        property(u"BackgroundColor", kDispBackgroundColor, &G::ColorLong<&G::BackgroundColor>,
                 &G::PutColorLong<&G::PutBackgroundColor>);
        property(u"ActiveNormalZoneColor", kDispActiveNormal,
                 &G::ColorLong<&G::ActiveNormalZoneColor>,
                 &G::PutColorLong<&G::PutActiveNormalZoneColor>);
        property(u"UnActiveNormalZoneColor", kDispUnActiveNormal,
                 &G::ColorLong<&G::UnActiveNormalZoneColor>,
                 &G::PutColorLong<&G::PutUnActiveNormalZoneColor>);
        property(u"ActiveDangerZoneColor", kDispActiveDanger,
                 &G::ColorLong<&G::ActiveDangerZoneColor>,
                 &G::PutColorLong<&G::PutActiveDangerZoneColor>);
        property(u"UnActiveDangerZoneColor", kDispUnActiveDanger,
                 &G::ColorLong<&G::UnActiveDangerZoneColor>,
                 &G::PutColorLong<&G::PutUnActiveDangerZoneColor>);
        property(u"MinimalValue", kDispMinimal, &G::MinimalValue, &G::PutMinimalValue);
        property(u"CurrentValue", kDispCurrent, &G::CurrentValue, &G::PutCurrentValue);
        property(u"NormalZoneValue", kDispNormalZone, &G::NormalZoneValue, &G::PutNormalZoneValue);
        property(u"DangerZoneValue", kDispDangerZone, &G::DangerZoneValue, &G::PutDangerZoneValue);
        property(u"BarStyle", kDispBarStyle, &G::BarStyle, &G::PutBarStyle);
        property(u"BarOrientation", kDispOrientation, &G::BarOrientation, &G::PutBarOrientation);
        property(u"BarSegmentSize", kDispSegmentSize, &G::BarSegmentSize, &G::PutBarSegmentSize);
        property(u"BorderStyle", kDispBorderStyle, &G::BorderStyle, &G::PutBorderStyle);
        property(u"BarOffsetLeft", kDispOffsetLeft, &G::BarOffsetLeft, &G::PutBarOffsetLeft);
        property(u"BarOffsetTop", kDispOffsetTop, &G::BarOffsetTop, &G::PutBarOffsetTop);
        property(u"BarOffsetRight", kDispOffsetRight, &G::BarOffsetRight, &G::PutBarOffsetRight);
        property(u"BarOffsetBottom", kDispOffsetBottom, &G::BarOffsetBottom,
                 &G::PutBarOffsetBottom);
        property(u"TextAlignment", kDispTextAlignment, &G::TextAlignment, &G::PutTextAlignment);
        return b.Build();
    }();
    return info;
}

const host::TypeLibInfo& Library() {
    // These descriptions are static because the library below stores their addresses.
    static const host::CoClassInfo gauge{
        .name = u"fillGauge",
        .clsid = kClsid,
        .help = u"fillGauge for use as Progress Bar or any Level Indicator",
        .defaultInterface = &FillGauge::Interface(),
        .control = true,
    };
    static const host::CoClassInfo genProp{
        .name = u"GenProp", .clsid = kGenPropClsid, .help = u"GenProp Page"};
    static const host::CoClassInfo bordProp{
        .name = u"BordProp", .clsid = kBordPropClsid, .help = u"BordProp Page"};
    static const host::CoClassInfo textProp{
        .name = u"TextProp", .clsid = kTextPropClsid, .help = u"TextProp Page"};
    // The gauge must stay first in the class list, as ClassInfo returns entry 0.
    static const host::TypeLibInfo lib{
        .name = u"FILLGAUGELib",
        .libid = kLibId,
        .majorVersion = 1,
        .minorVersion = 0,
        .help = u"FILLGAUGE 1.0 Type Library",
        .interfaces = {&FillGauge::Interface()},
        .classes = {&gauge, &genProp, &bordProp, &textProp},
    };
    return lib;
}

const host::CoClassInfo* FillGauge::ClassInfo() {
    return Library().classes[0];
}

// A property page: "fillGauge.<page>.1", its text the page's description.
host::Registration PageRegistration(const char* page, const char* display) {
    // For "GenProp" this gives the ids "fillGauge.GenProp.1" and "fillGauge.GenProp".
    return {.progId = std::string("fillGauge.") + page + ".1",
            .versionIndependentProgId = std::string("fillGauge.") + page,
            .name = display,
            .namesTypeLib = false};
}

host::Module& TheModule() {
    // The classes in the template arguments, the registrations and the library's class list all
    // run in the same order: gauge, general page, border page, text page. A new class has to take
    // the same place in all three.
    static host::Module module =
        host::LibraryModule<FillGauge, runtime::PageClass<MakeGeneralPage>,
                            runtime::PageClass<MakeBorderPage>, runtime::PageClass<MakeTextPage>>(
            Library(), {{.progId = "fillGauge.fillGauge.1",
                         .versionIndependentProgId = "fillGauge.fillGauge",
                         .name = "fillGauge Control",
                         .insertable = true,
                         // The display control's flags plus "acts like a label": 0x22191.
                         .miscStatus = "139665",
                         .toolboxBitmap = 1},
                        PageRegistration("GenProp", "GenProp Page"),
                        PageRegistration("BordProp", "BordProp Page"),
                        PageRegistration("TextProp", "TextProp Page")});
    return module;
}

}  // namespace

}  // namespace fillgauge

// Stands outside the namespaces and names the function in full. TheModule has internal linkage, so
// it can be exported only from within this source file.
HOST_EXPORT_MODULE(fillgauge::TheModule)
