// What a control takes from its container beyond automation: ambient
// properties, a site with the container's window and sibling controls, and
// the handlers the container calls to paint, resize, show and refresh it.
//
// The container implements IControlSite; a control implements IControl and
// is given its site before any other call. Sizes cross this boundary in
// twips, as the host gives them; painting is in device pixels.
#pragma once

#include <string>
#include <vector>

#include "host/dispatch.h"
#include "platform/handles.h"

namespace host {

extern const GUID IID_IControlSite;
extern const GUID IID_IControl;

// Identifiers of the ambient properties.
inline constexpr DISPID DISPID_AMBIENT_BACKCOLOR = -701;
inline constexpr DISPID DISPID_AMBIENT_DISPLAYNAME = -702;
inline constexpr DISPID DISPID_AMBIENT_FONT = -703;
inline constexpr DISPID DISPID_AMBIENT_FORECOLOR = -704;
inline constexpr DISPID DISPID_AMBIENT_USERMODE = -709;

// Colours that name a system colour have the high bit set: 0x80000000 plus
// the index into the system colour table.
inline constexpr OLE_COLOR kSystemColorFlag = 0x80000000u;
inline constexpr OLE_COLOR kColorButtonFace = 0x8000000Fu;
inline constexpr OLE_COLOR kColorButtonText = 0x80000012u;
inline constexpr OLE_COLOR kColorWindowBackground = 0x80000005u;
inline constexpr OLE_COLOR kColorWindowText = 0x80000008u;

struct FontDescription {
    std::u16string name = u"MS Sans Serif";
    double size = 8.25;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    int16_t weight = 400;
    int16_t charset = 0;
    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

struct AmbientProperties {
    bool userMode = true;  // false while the control is being designed
    OLE_COLOR backColor = kColorButtonFace;
    OLE_COLOR foreColor = kColorButtonText;
    FontDescription font;
    std::u16string displayName;
};

// One control on the same container, as a sibling sees it.
struct SiblingInfo {
    std::u16string name;
    int16_t index = -1;  // position in a control array, -1 when not in one
    std::u16string tag;
    bool enabled = true;
    bool visible = true;
    int32_t left = 0, top = 0, width = 0, height = 0;  // twips
    ComPtr<IDispatch> object;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct IControlSite : IUnknown {
    static const GUID& Iid() { return IID_IControlSite; }
    virtual AmbientProperties Ambient() = 0;
    virtual platform::HWND ContainerWindow() = 0;
    virtual std::vector<SiblingInfo> Siblings() = 0;
    // A property changed: the container marks its document as needing saving.
    virtual void OnControlChanged(DISPID id) = 0;
    // The control asks to be repainted.
    virtual void InvalidateControl() = 0;

  protected:
    ~IControlSite() = default;
};

struct IControl : IUnknown {
    static const GUID& Iid() { return IID_IControl; }
    virtual void SetSite(IControlSite* site) = 0;
    virtual platform::HWND Window() = 0;
    virtual void OnAmbientChanged(DISPID id) = 0;
    // Paint into `dc` within `bounds` (device pixels).
    virtual void Paint(platform::HDC dc, const Rect& bounds) = 0;
    // The container gave the control a new extent (twips).
    virtual void Resize(int32_t width, int32_t height) = 0;
    virtual void Show(bool visible) = 0;

  protected:
    ~IControl() = default;
};

}  // namespace host
