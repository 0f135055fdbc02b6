// glowPlate.ocx: the type library GLOWPLATELib with the seven-segment display
// control glowPlate and its three property page classes. The digit model
// (digits.h) and the paint (segments.h) are the behaviour; this file binds
// them to the dual interface IglowPlate, the container (IControl), property
// bag and stream persistence, and registration.
#include <algorithm>

#include "glowplate/digits.h"
#include "glowplate/iglowplate.h"
#include "glowplate/property_pages.h"
#include "glowplate/segments.h"
#include "host/control.h"
#include "host/control_state.h"
#include "host/interface_builder.h"
#include "host/module.h"
#include "host/stream_persist.h"
#include "paint/paint.h"
#include "platform/window.h"

namespace glowplate {

namespace {

using host::Arg;
using host::DISPID;
using host::HRESULT;
using host::Variant;
using platform::OLE_COLOR;

// These ids serve twice: the interface table binds members to them, and the setters name the
// changed property with them. A setter and its table entry must therefore use the same constant.
// The negative ones are OLE's stock ids for these properties.
constexpr DISPID kDispBackColor = -501, kDispBorderStyle = -504, kDispDigitsTotal = 1,
                 kDispDigitsAfterComma = 2, kDispStyle = 3, kDispThickness = 4, kDispHeight = 5,
                 kDispActiveColor = 6, kDispUnActiveColor = 7, kDispOffsetLeft = 8,
                 kDispOffsetTop = 9, kDispShowLeadingZeros = 10, kDispText = 11,
                 kDispSetShowMask = 12, kDispGetShowMask = 13;

// Two inches square until the container sizes the control.
constexpr host::Extent kDefaultExtent{5080, 5080};

// The control keeps its state in three parts: digits_ holds the text and the show mask, ap_ the
// colours, sizes and offsets, and geometry_ what ComputeGeometry derives from ap_. A setter stores
// the value, renews the geometry if the shape depends on it, then reports the change and asks for
// a repaint; Paint only reads the three parts.
class GlowPlate
    : public host::DualObject<GlowPlate, IglowPlate, host::IControl, host::IPersistPropertyBag,
                              host::IPersistStreamInit, IPropertyPages> {
  public:
    // Reads ap_ while geometry_ is being built, which works because ap_ is declared before
    // geometry_ and members are initialised in the order of their declaration.
    GlowPlate() : geometry_(ComputeGeometry(ap_.style, ap_.thickness, ap_.height)) {}
    ~GlowPlate() override {
        if (window_) platform::DestroyWindow(window_);
    }

    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();

    // ---- IglowPlate ----
    void PutBackColor(OLE_COLOR clr) override {
        // The value is stored before Changed reports it, so whoever reads the property back during
        // the notification gets the new one. The other setters keep the same order.
        ap_.backColor = clr;
        Changed(kDispBackColor);
    }
    OLE_COLOR BackColor() override { return ap_.backColor; }
    void PutBorderStyle(int32_t style) override {
        ap_.borderStyle = style;
        Changed(kDispBorderStyle);
    }
    int32_t BorderStyle() override { return ap_.borderStyle; }
    int32_t DigitsTotal() override { return digits_.DigitsTotal(); }
    host::SuccessCode PutDigitsTotal(int32_t newVal) override {
        // S_FALSE is a success code, so a refused value, such as 33, raises no error in the
        // caller. The old value stays, and neither a notification nor a repaint follows.
        if (!digits_.SetDigitsTotal(newVal)) return {host::S_FALSE};
        Changed(kDispDigitsTotal);
        return {};
    }
    int32_t DigitsAfterComma() override { return digits_.DigitsAfterComma(); }
    host::SuccessCode PutDigitsAfterComma(int32_t newVal) override {
        // The upper limit is the DigitsTotal of the moment: with 8 digits, 9 is refused. A caller
        // that raises both properties has to put DigitsTotal first.
        if (!digits_.SetDigitsAfterComma(newVal)) return {host::S_FALSE};
        Changed(kDispDigitsAfterComma);
        return {};
    }
    int32_t Style() override { return ap_.style; }
    void PutStyle(int32_t newVal) override {
        ap_.style = newVal;
        ChangedShape(kDispStyle);
    }
    int32_t Thickness() override { return ap_.thickness; }
    void PutThickness(int32_t newVal) override {
        // What is stored, and read back later, is the result of OddSize, which need not be the
        // number the caller put. The geometry is computed from the stored one.
        ap_.thickness = OddSize(newVal);
        ChangedShape(kDispThickness);
    }
    int32_t Height() override { return ap_.height; }
    void PutHeight(int32_t newVal) override {
        ap_.height = OddSize(newVal);
        ChangedShape(kDispHeight);
    }
    OLE_COLOR ActiveColor() override { return ap_.activeColor; }
    void PutActiveColor(OLE_COLOR newVal) override {
        ap_.activeColor = newVal;
        Changed(kDispActiveColor);
    }
    OLE_COLOR UnActiveColor() override { return ap_.unActiveColor; }
    void PutUnActiveColor(OLE_COLOR newVal) override {
        ap_.unActiveColor = newVal;
        Changed(kDispUnActiveColor);
    }
    int32_t OffsetLeft() override { return ap_.offsetLeft; }
    void PutOffsetLeft(int32_t newVal) override {
        ap_.offsetLeft = newVal;
        Changed(kDispOffsetLeft);
    }
    int32_t OffsetTop() override { return ap_.offsetTop; }
    void PutOffsetTop(int32_t newVal) override {
        ap_.offsetTop = newVal;
        Changed(kDispOffsetTop);
    }
    int32_t ShowLeadingZeros() override { return digits_.ShowLeadingZeros(); }
    void PutShowLeadingZeros(int32_t newVal) override {
        digits_.SetShowLeadingZeros(newVal);
        Changed(kDispShowLeadingZeros);
    }
    std::u16string Text() override { return digits_.Text(); }
    void PutText(std::u16string newVal) override {
        // Lays the text out again at once, so a mask given earlier through SetShowMask is
        // overwritten in the cells below DigitsTotal.
        digits_.SetText(std::move(newVal));
        Changed(kDispText);
    }
    HRESULT SetShowMask(const int32_t* pData, int32_t lCount) override {
        if (!digits_.SetShowMask(pData, lCount)) return host::E_POINTER;
        // Only a repaint, without Changed: the mask has no property id to report and is not in the
        // list of saved properties, so setting it does not count as a change to save.
        state_.Refresh();
        return host::S_OK;
    }
    HRESULT GetShowMask(int32_t* pBuffer, int32_t lBufferSize) override {
        return digits_.GetShowMask(pBuffer, lBufferSize) ? host::S_OK : host::E_POINTER;
    }

    // ---- the same members as dispatch binds them ----
    // Colours travel as longs.
    int32_t BackColorLong() { return static_cast<int32_t>(BackColor()); }
    // The cast keeps the 32 bits as they are. A system colour such as 0x80000005 has the top bit
    // set and reaches a script as -2147483643; putting that number back restores the same colour.
    void PutBackColorLong(int32_t v) { PutBackColor(static_cast<OLE_COLOR>(v)); }
    int32_t ActiveColorLong() { return static_cast<int32_t>(ActiveColor()); }
    void PutActiveColorLong(int32_t v) { PutActiveColor(static_cast<OLE_COLOR>(v)); }
    int32_t UnActiveColorLong() { return static_cast<int32_t>(UnActiveColor()); }
    void PutUnActiveColorLong(int32_t v) { PutUnActiveColor(static_cast<OLE_COLOR>(v)); }
    // The data is an array of numbers (a list from a script); entries the
    // array does not have stay 0. A single number is an array of one.
    host::Status SetShowMaskFrom(Variant pData, int32_t lCount) {
        // The entries are first gathered and converted here, and the mask is touched only at the
        // end. An entry that cannot be converted thus returns its error with the old mask still in
        // place.
        std::vector<int32_t> values;
        if (lCount > 0) {
            // A script may pass a variable by reference; Deref gets at the value behind it before
            // its type is tested.
            Variant data = pData.Deref();
            std::vector<Variant> given;
            if (data.IsArray()) {
                const auto& elements = data.Array().elements;
                // Takes the smallest of the array's length, lCount and 32: an array of 40 with a
                // count of 35 gives 32 entries. lCount is above 0 here, so the cast to size_t
                // cannot turn a negative count into a huge one.
                given.assign(elements.begin(),
                             elements.begin() +
                                 std::min<size_t>(elements.size(), size_t(std::min(lCount, 32))));
            } else if (data.IsNumeric()) {
                given.push_back(data);
            } else {
                // Reached only with a positive count. For a count of 0 or below, pData is not
                // looked at, whatever its type.
                return host::RuntimeError(host::kErrTypeMismatch);
            }
            for (const Variant& v : given) {
                host::Result<int32_t> n = host::ToI4(v);
                if (!n) return n.error();
                values.push_back(*n);
            }
        }
        // The result can be dropped: the one failure is a null pointer with a positive count, and
        // a vector with entries has no null data. An empty vector passes a count of 0, which
        // clears the mask. Three entries with a count of 8 set cells 0 to 2 and leave the others
        // 0.
        SetShowMask(values.data(), static_cast<int32_t>(values.size()));
        return {};
    }
    // Writes min(lBufferSize, 32) entries back as an array of longs; nothing
    // for a size of 0 or below.
    void GetShowMaskInto(Variant& pBuffer, int32_t lBufferSize) {
        // Returns before pBuffer is assigned, so the caller's variable keeps what it held.
        if (lBufferSize <= 0) return;
        host::SafeArray array;
        array.elementType = host::VT_I4;
        ShowMask mask{};
        // From here n is within 1 to 32, so a request for 100 gives an array of 32 entries and the
        // local mask cannot be overrun.
        int32_t n = std::min(lBufferSize, kCellCount);
        GetShowMask(mask.data(), n);
        for (int32_t i = 0; i < n; ++i) array.elements.emplace_back(mask[i]);
        // Puts a new array in place of whatever the caller passed, so the size of the caller's own
        // array plays no part.
        pBuffer = Variant(std::move(array));
    }

    // ---- IControl ----
    void SetSite(host::IControlSite* site) override { state_.SetSite(site); }
    platform::HWND Window() override { return window_; }
    void OnAmbientChanged(DISPID) override {}
    void Paint(platform::HDC dc, const host::Rect& bounds) override {
        // Only the first DigitsTotal cells are handed to the paint; entries above them stay in the
        // mask unseen. The span cannot pass the end of the mask because the setter limits
        // DigitsTotal to 32, and with 0 digits it is empty.
        PaintPlate(dc, platform::RECT{bounds.left, bounds.top, bounds.right, bounds.bottom}, ap_,
                   geometry_,
                   std::span<const int32_t>(digits_.Mask().data(), size_t(digits_.DigitsTotal())));
    }
    void Resize(int32_t width, int32_t height) override {
        // The container gives twips, 1440 to the inch, and the extent is kept in hundredths of a
        // millimetre, 2540 to the inch: 2880 twips become 5080. The geometry is left alone, since
        // it follows Style, Thickness and Height and not the size of the control.
        extent_ = host::Extent{paint::TwipsToHimetric(width), paint::TwipsToHimetric(height)};
    }
    void Show(bool visible) override {
        // The window is made at the first visible Show and kept for later ones; hiding a control
        // that was never shown makes none. Its parent comes from state_, so the container has to
        // set the site before it shows the control.
        if (visible && !window_)
            window_ = paint::CreatePaintedWindow(state_.ContainerWindow(), u"glowPlateWindow");
        if (window_) platform::ShowWindow(window_, visible ? platform::SW_SHOW : platform::SW_HIDE);
    }

    // ---- IPersistPropertyBag, IPersistStreamInit ----
    HRESULT GetClassID(host::GUID* clsid) override {
        if (!clsid) return host::E_POINTER;
        *clsid = kClsid;
        return host::S_OK;
    }
    HRESULT InitNew() override {
        if (!Persistence().InitNew(AsDispatch())) return host::E_FAIL;
        // Cleared after the defaults have been put, so that a change reported on the way does not
        // leave a new control marked as needing a save.
        state_.SetDirty(false);
        return host::S_OK;
    }
    HRESULT Load(host::IPropertyBag* bag) override {
        if (!bag) return host::E_POINTER;
        return Persistence().Load(AsDispatch(), bag) ? host::S_OK : host::E_INVALIDARG;
    }
    HRESULT Save(host::IPropertyBag* bag, bool, bool) override {
        if (!bag) return host::E_POINTER;
        // A failed save returns before the dirty flag is cleared, so the control still counts as
        // unsaved and the container can try again.
        if (!Persistence().Save(AsDispatch(), bag)) return host::E_FAIL;
        state_.SetDirty(false);
        return host::S_OK;
    }
    HRESULT IsDirty() override { return state_.IsDirty() ? host::S_OK : host::S_FALSE; }
    HRESULT Load(host::IStream* stream) override {
        if (!stream) return host::E_POINTER;
        // The stream carries the control's extent as well as the properties, and it is read
        // straight into extent_. The property bag overload has no part for the extent.
        return host::LoadFromStream(Persistence(), AsDispatch(), stream, &extent_) ? host::S_OK
                                                                                   : host::E_FAIL;
    }
    HRESULT Save(host::IStream* stream, bool) override {
        if (!stream) return host::E_POINTER;
        // Hands over the extent beside the properties, as the counterpart of the stream Load; the
        // two must agree on what the stream holds.
        if (!host::SaveToStream(Persistence(), AsDispatch(), stream, extent_)) return host::E_FAIL;
        state_.SetDirty(false);
        return host::S_OK;
    }

    // ---- IPropertyPages ----
    std::vector<std::unique_ptr<runtime::PropertyPage>> CreatePages() override {
        return ControlPages();
    }

    // The extent last given by the container or read from a stream.
    host::Extent ExtentHimetric() { return extent_; }

  private:
    static const host::PropertyPersistence& Persistence() {
        using P = host::PersistedProperty;
        // Each entry has the name in the saved data, the name of the member and the default. They
        // differ for BackgroundColor, which is stored under that name but belongs to BackColor;
        // renaming it would orphan saved values. DigitsTotal stands before DigitsAfterComma
        // because the latter's setter checks against it: 10 decimals would be refused while the
        // total is still 8. The first four defaults repeat those of DigitModel.
        static const host::PropertyPersistence list(
            {P{u"DigitsTotal", u"DigitsTotal", Variant(int32_t{8})},
             P{u"DigitsAfterComma", u"DigitsAfterComma", Variant(int32_t{2})},
             P{u"ShowLeadingZeros", u"ShowLeadingZeros", Variant(int32_t{0})},
             P{u"Text", u"Text", Variant(u"0")}, P{u"Style", u"Style", Variant(int32_t{0})},
             P{u"Thickness", u"Thickness", Variant(int32_t{3})},
             P{u"Height", u"Height", Variant(int32_t{23})},
             P{u"BackgroundColor", u"BackColor", Variant(int32_t{0x000000})},
             P{u"ActiveColor", u"ActiveColor", Variant(int32_t{0x0000FF})},
             P{u"UnActiveColor", u"UnActiveColor", Variant(int32_t{0x000080})},
             P{u"BorderStyle", u"BorderStyle", Variant(int32_t{3})},
             P{u"OffsetLeft", u"OffsetLeft", Variant(int32_t{10})},
             P{u"OffsetTop", u"OffsetTop", Variant(int32_t{10})}},
            host::PropertyPersistence::SavePolicy::WriteAll);
        return list;
    }

    // An accepted change: the control needs saving and a repaint.
    void Changed(DISPID id) {
        state_.PropertyChanged(id);
        state_.Refresh();
    }
    // A change of Style, Thickness or Height: the geometry first.
    void ChangedShape(DISPID id) {
        // Has to come before Changed, whose Refresh asks for a repaint: Paint uses the kept
        // geometry and does not compute it, so the other order could draw the old shape.
        geometry_ = ComputeGeometry(ap_.style, ap_.thickness, ap_.height);
        Changed(id);
    }

    DigitModel digits_;
    // Must stay ahead of geometry_, which the constructor computes from it.
    Appearance ap_;
    Geometry geometry_;
    host::ControlState state_;
    host::Extent extent_ = kDefaultExtent;
    // Null until the control is first shown; the destructor and Show both test it.
    platform::HWND window_ = nullptr;
};

const host::InterfaceInfo& GlowPlate::Interface() {
    using G = GlowPlate;
    // Built once, at the first call, and shared by all instances. The table binds names to members
    // of the class: colours go through the Long variants, and the two mask methods through
    // SetShowMaskFrom and GetShowMaskInto, because a script has variants and arrays and no raw
    // pointers. A new property needs its id, its entries here and, if it is to be saved, a line in
    // Persistence.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<G>(u"IglowPlate", IglowPlate::Iid(), host::kDual,
                                  u"IglowPlate Interface")
            .Put(u"BackColor", kDispBackColor, &G::PutBackColorLong, {Arg(u"clr")},
                 u"property BackColor")
            .Get(u"BackColor", kDispBackColor, &G::BackColorLong, {}, u"property BackColor")
            .Put(u"BorderStyle", kDispBorderStyle, &G::PutBorderStyle, {Arg(u"style")},
                 u"property BorderStyle")
            .Get(u"BorderStyle", kDispBorderStyle, &G::BorderStyle, {}, u"property BorderStyle")
            .Get(u"DigitsTotal", kDispDigitsTotal, &G::DigitsTotal, {}, u"property DigitsTotal")
            .Put(u"DigitsTotal", kDispDigitsTotal, &G::PutDigitsTotal, {Arg(u"newVal")},
                 u"property DigitsTotal")
            .Get(u"DigitsAfterComma", kDispDigitsAfterComma, &G::DigitsAfterComma, {},
                 u"property DigitsAfterComma")
            .Put(u"DigitsAfterComma", kDispDigitsAfterComma, &G::PutDigitsAfterComma,
                 {Arg(u"newVal")}, u"property DigitsAfterComma")
            .Get(u"Style", kDispStyle, &G::Style, {}, u"property Style")
            .Put(u"Style", kDispStyle, &G::PutStyle, {Arg(u"newVal")}, u"property Style")
            .Get(u"Thickness", kDispThickness, &G::Thickness, {}, u"property Thickness")
            .Put(u"Thickness", kDispThickness, &G::PutThickness, {Arg(u"newVal")},
                 u"property Thickness")
            .Get(u"Height", kDispHeight, &G::Height, {}, u"property Height")
            .Put(u"Height", kDispHeight, &G::PutHeight, {Arg(u"newVal")}, u"property Height")
            .Get(u"ActiveColor", kDispActiveColor, &G::ActiveColorLong, {}, u"property ActiveColor")
            .Put(u"ActiveColor", kDispActiveColor, &G::PutActiveColorLong, {Arg(u"newVal")},
                 u"property ActiveColor")
            .Get(u"UnActiveColor", kDispUnActiveColor, &G::UnActiveColorLong, {},
                 u"property UnActiveColor")
            .Put(u"UnActiveColor", kDispUnActiveColor, &G::PutUnActiveColorLong, {Arg(u"newVal")},
                 u"property UnActiveColor")
            .Get(u"OffsetLeft", kDispOffsetLeft, &G::OffsetLeft, {}, u"property OffsetLeft")
            .Put(u"OffsetLeft", kDispOffsetLeft, &G::PutOffsetLeft, {Arg(u"newVal")},
                 u"property OffsetLeft")
            .Get(u"OffsetTop", kDispOffsetTop, &G::OffsetTop, {}, u"property OffsetTop")
            .Put(u"OffsetTop", kDispOffsetTop, &G::PutOffsetTop, {Arg(u"newVal")},
                 u"property OffsetTop")
            .Get(u"ShowLeadingZeros", kDispShowLeadingZeros, &G::ShowLeadingZeros, {},
                 u"property ShowLeadingZeros")
            .Put(u"ShowLeadingZeros", kDispShowLeadingZeros, &G::PutShowLeadingZeros,
                 {Arg(u"newVal")}, u"property ShowLeadingZeros")
            .Get(u"Text", kDispText, &G::Text, {}, u"property Text")
            .Put(u"Text", kDispText, &G::PutText, {Arg(u"newVal")}, u"property Text")
            .Method(u"SetShowMask", kDispSetShowMask, &G::SetShowMaskFrom,
                    {Arg(u"pData"), Arg(u"lCount")}, u"method SetShowMask")
            .Method(u"GetShowMask", kDispGetShowMask, &G::GetShowMaskInto,
                    {Arg::Declared(u"pBuffer", host::VT_ARRAY | host::VT_I4 | host::VT_BYREF),
                     Arg(u"lBufferSize")},
                    u"method GetShowMask")
            .Build();
    return info;
}

const host::TypeLibInfo& Library() {
    // The descriptions are static because the library below keeps pointers to them, which have to
    // stay valid after this function returns.
    static const host::CoClassInfo plate{
        .name = u"glowPlate",
        .clsid = kClsid,
        .help = u"glowPlate for displaying values in Lumidex style",
        .defaultInterface = &GlowPlate::Interface(),
        .control = true,
    };
    static const host::CoClassInfo genProp{
        .name = u"GenProp", .clsid = kGenPropClsid, .help = u"GenProp Class"};
    static const host::CoClassInfo bordProp{
        .name = u"BordProp", .clsid = kBordPropClsid, .help = u"BordProp Class"};
    static const host::CoClassInfo styleProp{
        .name = u"StyleProp", .clsid = kStylePropClsid, .help = u"StyleProp Class"};
    static const host::TypeLibInfo lib{
        .name = u"GLOWPLATELib",
        .libid = kLibId,
        .help = u"glowPlate 1.0 Type Library",
        .interfaces = {&GlowPlate::Interface()},
        .classes = {&plate, &genProp, &bordProp, &styleProp},
    };
    return lib;
}

const host::CoClassInfo* GlowPlate::ClassInfo() {
    // The control is the first entry of the library's class list, so that order must not change.
    // Library itself must not call ClassInfo, or its static would be entered again while still
    // being initialised.
    return Library().classes[0];
}

// A property page: "glowPlate.<page>.1", its text "<page> Class".
host::Registration PageRegistration(const char* page) {
    // For "GenProp" this gives "glowPlate.GenProp.1", "glowPlate.GenProp" and "GenProp Class".
    return {.progId = std::string("glowPlate.") + page + ".1",
            .versionIndependentProgId = std::string("glowPlate.") + page,
            .name = std::string(page) + " Class",
            .namesTypeLib = false};
}

host::Module& TheModule() {
    // The classes, the library's class list and the registrations all run in the same order: the
    // control, then the general, border and style pages. Keep them in step when a class is added,
    // so that a class does not end up with its neighbour's registration.
    static host::Module module =
        host::LibraryModule<GlowPlate, runtime::PageClass<MakeGeneralPage>,
                            runtime::PageClass<MakeBorderPage>, runtime::PageClass<MakeStylePage>>(
            Library(), {{.progId = "glowPlate.glowPlate.1",
                         .versionIndependentProgId = "glowPlate.glowPlate",
                         .name = "Lumidex Control",
                         .insertable = true,
                         // Recompose on resize, cannot link inside, inside-out, activate
                         // when visible, set client site first: 0x20191.
                         .miscStatus = "131473",
                         .toolboxBitmap = 1},
                        PageRegistration("GenProp"),
                        PageRegistration("BordProp"),
                        PageRegistration("StyleProp")});
    return module;
}

}  // namespace

}  // namespace glowplate

// Stands outside the namespaces, hence the qualified name. It hands over the function and not the
// module, which is built when TheModule is first called.
HOST_EXPORT_MODULE(glowplate::TheModule)
