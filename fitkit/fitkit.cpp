// fitkit.dll: the type library FitKit with its two creatable classes,
// ResizableControls (proportional layout of a form's controls) and
// TrackSizeObject (size limits of a top-level window). The behaviour is
// that of the core classes; this file declares their dispatch interfaces
// and registers the library.
#include "fitkit/resizable_controls.h"
#include "fitkit/track_size.h"
#include "host/interface_builder.h"
#include "host/module.h"

namespace fitkit {

namespace {

using host::Arg;
using host::DISPID;
using host::GUID;
using host::Variant;

// Exposes two ordinary C++ classes to COM clients through tables of names, ids and member
// pointers. Each wrapper inherits its behaviour from a core class and its dispatch side from
// DispatchObject, and adds only the static descriptions. Library gathers the interface tables into
// class and library records, ClassInfo reads its record back from there, and TheModule binds
// records, wrappers and program ids together. The tables are function-local statics, built on
// first use and kept at fixed addresses because they point to one another.
const GUID kLibId = host::Guid("{C2899400-0C98-412A-ABD3-30089505CBFA}");
// Clients compile these identifiers in and the registry is keyed by them, so a changed value cuts
// off programs already built against the library.
const GUID kResizableClsid = host::Guid("{E52F940B-0DF1-4F03-9ED6-2B5729E498BD}");
const GUID kResizableIid = host::Guid("{B391EEF8-E33D-4DC2-A2FD-3E8ED0BA6C4C}");
const GUID kTrackClsid = host::Guid("{D12C2B2E-1D4F-4D80-8233-E4E3C1F0C0E7}");
const GUID kTrackIid = host::Guid("{AD9B3C5A-5E97-4302-8B13-D80C1E582F1E}");

// The ids are written as unsigned hex. Those used below have the top bit clear, so the conversion
// to a signed DISPID keeps their value.
constexpr DISPID Id(uint32_t id) {
    return static_cast<DISPID>(id);
}

// The base takes the derived class as its template argument, which lets it reach the static
// Interface and ClassInfo without an object.
class ResizableObject : public host::DispatchObject<ResizableObject>, public ResizableControls {
  public:
    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();
};

class TrackObject : public host::DispatchObject<TrackObject>, public TrackSizeObject {
  public:
    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();
};

const host::InterfaceInfo& ResizableObject::Interface() {
    // Both Reference entries carry the same id, since COM tells a get from a set by reference by
    // the kind of call. Arguments with a Variant default may be left out: Add with just a control
    // uses 0 for all four ratios, while Control itself is required.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<ResizableObject>(u"_ResizableControls", kResizableIid)
            .PutRef(u"Reference", Id(0x68030002), &ResizableControls::SetReference,
                    {Arg(u"New_Reference")},
                    u"Returns/sets the object whose size is used as reference.")
            .Get(u"Reference", Id(0x68030002), &ResizableControls::Reference, {},
                 u"Returns/sets the object whose size is used as reference.")
            .Property(u"RefWidth", Id(0x68030001), &ResizableControls::RefWidth,
                      &ResizableControls::SetRefWidth,
                      u"Returns/sets the width of the object whose size is used as reference.")
            .Property(u"RefHeight", Id(0x68030000), &ResizableControls::RefHeight,
                      &ResizableControls::SetRefHeight,
                      u"Returns/sets the height of the object whose size is used as reference.")
            .Method(u"Add", Id(0x60030003), &ResizableControls::Add,
                    {Arg(u"Control"), Arg(u"lRatio", Variant(0.0f)), Arg(u"tRatio", Variant(0.0f)),
                     Arg(u"wRatio", Variant(0.0f)), Arg(u"hRatio", Variant(0.0f))},
                    u"Adds controls to the resizable collection.")
            .Method(u"Resize", Id(0x60030004), &ResizableControls::Resize,
                    {Arg(u"ResizeNow", Variant(true)), Arg(u"wSizeNow", Variant(-1.0f)),
                     Arg(u"hSizeNow", Variant(-1.0f))},
                    u"Moves and resizes controls as specified when the reference object is "
                    u"resized.")
            .Build();
    return info;
}

const host::InterfaceInfo& TrackObject::Interface() {
    // Ids need to be unique only within one interface, so Capture can share 0x60030004 with Resize
    // in the other. Late-bound clients may have stored these numbers, so entries can be reordered
    // but not renumbered.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<TrackObject>(u"_TrackSizeObject", kTrackIid)
            .Property(u"MinWidth", Id(0x68030003), &TrackSizeObject::MinWidth,
                      &TrackSizeObject::SetMinWidth,
                      u"Returns/sets the minimum width of the window.")
            .Property(u"MinHeight", Id(0x68030002), &TrackSizeObject::MinHeight,
                      &TrackSizeObject::SetMinHeight,
                      u"Returns/sets the minimum height of the window.")
            .Property(u"MaxWidth", Id(0x68030001), &TrackSizeObject::MaxWidth,
                      &TrackSizeObject::SetMaxWidth,
                      u"Returns/sets the maximum width of the window.")
            .Property(u"MaxHeight", Id(0x68030000), &TrackSizeObject::MaxHeight,
                      &TrackSizeObject::SetMaxHeight,
                      u"Returns/sets the maximum height of the window.")
            .Method(u"Capture", Id(0x60030004), &TrackSizeObject::Capture, {Arg(u"hWnd")},
                    u"Establishes a hook to capture messages to the specified window.")
            .Build();
    return info;
}

const host::TypeLibInfo& Library() {
    // Static because lib keeps this record's address. Nothing in these initialisers may call
    // ClassInfo: it calls Library again, and re-entering a static's initialisation is undefined
    // behaviour.
    static const host::CoClassInfo resizable{
        .name = u"ResizableControls",
        .clsid = kResizableClsid,
        .help =
            u"Automatically resizes and moves selected controls as specified when the "
            u"reference object is resized.",
        .defaultInterface = &ResizableObject::Interface(),
    };
    static const host::CoClassInfo track{
        .name = u"TrackSizeObject",
        .clsid = kTrackClsid,
        .help = u"Restricts the minimum and maximum size of a window.",
        .defaultInterface = &TrackObject::Interface(),
    };
    // The order of classes is a contract: the ClassInfo functions pick their records by position,
    // 0 for ResizableControls and 1 for TrackSizeObject.
    static const host::TypeLibInfo lib{
        .name = u"FitKit",
        .libid = kLibId,
        .majorVersion = 1,
        .minorVersion = 0,
        .interfaces = {&ResizableObject::Interface(), &TrackObject::Interface()},
        .classes = {&resizable, &track},
    };
    return lib;
}

// Fetching the record through Library builds the whole library description if this is its first
// use.
const host::CoClassInfo* ResizableObject::ClassInfo() {
    return Library().classes[0];
}
const host::CoClassInfo* TrackObject::ClassInfo() {
    return Library().classes[1];
}

host::Module& TheModule() {
    // The wrapper types and the program ids are listed in the same order as Library's classes.
    // Keep the three lists in step when adding a class, or a program id may end up beside the
    // wrong one.
    static host::Module module = host::LibraryModule<ResizableObject, TrackObject>(
        Library(), {{.progId = "FitKit.ResizableControls"}, {.progId = "FitKit.TrackSizeObject"}});
    return module;
}

}  // namespace

}  // namespace fitkit

// The accessor is named, not called, here; the module is built the first time it runs.
HOST_EXPORT_MODULE(fitkit::TheModule)
