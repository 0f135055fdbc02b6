// CutoutBoxLib.ocx: the type library CutoutBoxLib with its one control,
// cutoutBox, which gives the form it sits on a non-rectangular window: Make
// builds the shape's region (shape_region.h) and sets it as the form's
// window region, which the system then owns. The control keeps no state; at
// design time it is a 350-twip square picture, at run time it is hidden.
//
// Threads: the host's user-interface thread, as every control.
#include "cutoutbox/shape_region.h"
#include "host/module.h"
#include "runtime/event_source.h"
#include "runtime/user_control.h"

namespace cutoutbox {

namespace {

using host::Arg;
using host::DISPID;
using host::GUID;
using host::Variant;

const GUID kLibId = host::Guid("{9a87206f-a64b-4846-af41-d516e1dc68cd}");
const GUID kClsid = host::Guid("{315e68d4-af77-4096-8ca8-57d16a32a503}");
const GUID kIid = host::Guid("{fd4e42dc-9647-496f-95e6-1be2c858c65f}");
const GUID kEventsIid = host::Guid("{0e1454c8-55bd-4ebe-a016-e34d54713601}");

constexpr DISPID kDispMake = static_cast<DISPID>(0x60030002u);
// The design-time size, in twips, both ways.
constexpr int32_t kSide = 350;

const host::InterfaceInfo& Events() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<void>(u"__cutoutBox", kEventsIid, host::kSource).Build();
    return info;
}

class CutoutBox : public runtime::UserControl<CutoutBox, host::IConnectionPointContainer> {
  public:
    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();

    // Shapes the window of the form that holds the control. Error 91 when
    // the control sits on no form, 6 on overflow; a shape outside the
    // enumeration changes nothing.
    host::Status Make(int32_t& controlshape, int32_t& shpleft, int32_t& shptop, int32_t& shpwidth,
                      int32_t& shpheight, int32_t& roundedrectwidth, int32_t& roundedrectheight) {
        runtime::Form* parent = ParentForm();
        if (!parent) return host::RuntimeError(host::kErrObjectNotSet);
        ShapeRequest request{controlshape,      shpleft,         shptop,
                             shpwidth,          shpheight,       roundedrectwidth,
                             roundedrectheight, parent->Width(), parent->Height()};
        host::Result<platform::HRGN> region = ShapeRegion(request);
        if (!region) return region.error();
        if (!*region) return {};
        // From here on the system owns the region.
        platform::SetWindowRgn(parent->hWnd(), *region, true);
        return {};
    }

    host::HRESULT FindConnectionPoint(const GUID& iid, host::IConnectionPoint** point) override {
        return events_.Find(iid, point);
    }

  protected:
    void Resize() override {
        runtime::Control* me = Extender();
        if (me && (me->Width() != kSide || me->Height() != kSide))
            me->Move(me->Left(), me->Top(), kSide, kSide);
    }
    host::Status ReadProperties(host::IPropertyBag*) override {
        if (runtime::Control* me = Extender()) me->SetVisible(false);
        return {};
    }
    // The designer's picture: a dark ellipse with a light square cut out.
    void Paint(platform::HDC dc) override {
        using namespace platform;
        HBRUSH fill = CreateSolidBrush(RGB(0, 0, 128));
        HPEN outline = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ oldBrush = SelectObject(dc, fill), oldPen = SelectObject(dc, outline);
        Ellipse(dc, 1, 3, 22, 20);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(fill);
        DeleteObject(outline);
        FillRect(dc, RECT{8, 8, 15, 15}, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }

  private:
    runtime::EventSource events_{Events()};
};

const host::InterfaceInfo& CutoutBox::Interface() {
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<CutoutBox>(u"_cutoutBox", kIid)
            .Method(u"Make", kDispMake, &CutoutBox::Make,
                    {Arg(u"controlshape"), Arg(u"shpleft"), Arg(u"shptop"), Arg(u"shpwidth"),
                     Arg(u"shpheight"), Arg(u"roundedrectwidth", Variant(int32_t{0})),
                     Arg(u"roundedrectheight", Variant(int32_t{0}))})
            .Build();
    return info;
}

const host::TypeLibInfo& Library() {
    static const host::CoClassInfo cutoutBox{
        .name = u"cutoutBox",
        .clsid = kClsid,
        .defaultInterface = &CutoutBox::Interface(),
        .defaultSource = &Events(),
        .control = true,
    };
    static const host::TypeLibInfo lib{
        .name = u"CutoutBoxLib",
        .libid = kLibId,
        .majorVersion = 3,
        .interfaces = {&CutoutBox::Interface(), &Events()},
        .classes = {&cutoutBox},
    };
    return lib;
}

const host::CoClassInfo* CutoutBox::ClassInfo() {
    return Library().classes[0];
}

host::Module& TheModule() {
    static host::Module module =
        host::SingleClassModule<CutoutBox>(Library(), {.progId = "CutoutBoxLib.cutoutBox"});
    return module;
}

}  // namespace

}  // namespace cutoutbox

HOST_EXPORT_MODULE(cutoutbox::TheModule)
