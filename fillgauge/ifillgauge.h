// The gauge's dual interface IfillGauge: its members as virtual functions,
// for C++ hosts that call them directly (ComPtr::As<IfillGauge>() on the
// created object) instead of through IDispatch::Invoke. The behaviour is
// that of the late-bound calls (gauge.h for the values and the paint):
//
//   - Every setter stores what it is given (BarSegmentSize by the style's
//     rule, BarStyle also resetting the segment size to 2), marks the
//     control as changed and asks for a repaint; none fails and none sends
//     a property-change notification. Only a paint repairs the values.
//   - PutFont stores a copy of the given font, PutRefFont the font itself
//     (the two then share changes); no font empties the member, and the
//     caption is drawn in the context's default font.
//
// Threads: the host's user-interface thread calls every member.
#pragma once

#include <cstdint>
#include <string>

#include "host/dispatch.h"
#include "platform/gfx/gdi.h"
#include "runtime/font.h"

namespace fillgauge {

inline const host::GUID kLibId = host::Guid("{752EFF7F-4B77-40D0-AD03-F27F2A338EA5}");
inline const host::GUID kClsid = host::Guid("{C6ACE20A-9A7A-4A75-844C-26268C06A51B}");
inline const host::GUID kGenPropClsid = host::Guid("{FB0DB0AB-6D3F-4204-9F37-D65660F2FC26}");
inline const host::GUID kBordPropClsid = host::Guid("{4E9919AA-3DD0-4D19-801E-C6D560FBDEED}");
inline const host::GUID kTextPropClsid = host::Guid("{9147945B-4BBB-4E8D-BEB5-D0BB166CDB72}");

struct IfillGauge : host::IDispatch {
    static const host::GUID& Iid() {
        static const host::GUID iid = host::Guid("{EA8102A9-5B4B-4F78-93D7-2F113C401912}");
        return iid;
    }

    virtual void PutRefFont(host::ComPtr<runtime::Font> font) = 0;
    virtual void PutFont(host::ComPtr<runtime::Font> font) = 0;
    virtual host::ComPtr<runtime::Font> Font() = 0;
    virtual void PutText(std::u16string text) = 0;
    virtual std::u16string Text() = 0;
    virtual platform::OLE_COLOR BackgroundColor() = 0;
    virtual void PutBackgroundColor(platform::OLE_COLOR color) = 0;
    virtual platform::OLE_COLOR ActiveNormalZoneColor() = 0;
    virtual void PutActiveNormalZoneColor(platform::OLE_COLOR color) = 0;
    virtual platform::OLE_COLOR UnActiveNormalZoneColor() = 0;
    virtual void PutUnActiveNormalZoneColor(platform::OLE_COLOR color) = 0;
    virtual platform::OLE_COLOR ActiveDangerZoneColor() = 0;
    virtual void PutActiveDangerZoneColor(platform::OLE_COLOR color) = 0;
    virtual platform::OLE_COLOR UnActiveDangerZoneColor() = 0;
    virtual void PutUnActiveDangerZoneColor(platform::OLE_COLOR color) = 0;
    virtual int32_t MinimalValue() = 0;
    virtual void PutMinimalValue(int32_t value) = 0;
    virtual int32_t CurrentValue() = 0;
    virtual void PutCurrentValue(int32_t value) = 0;
    virtual int32_t NormalZoneValue() = 0;
    virtual void PutNormalZoneValue(int32_t value) = 0;
    virtual int32_t DangerZoneValue() = 0;
    virtual void PutDangerZoneValue(int32_t value) = 0;
    virtual int32_t BarStyle() = 0;
    virtual void PutBarStyle(int32_t value) = 0;
    virtual int32_t BarOrientation() = 0;
    virtual void PutBarOrientation(int32_t value) = 0;
    virtual int32_t BarSegmentSize() = 0;
    virtual void PutBarSegmentSize(int32_t value) = 0;
    virtual int32_t BorderStyle() = 0;
    virtual void PutBorderStyle(int32_t value) = 0;
    virtual int32_t BarOffsetLeft() = 0;
    virtual void PutBarOffsetLeft(int32_t value) = 0;
    virtual int32_t BarOffsetTop() = 0;
    virtual void PutBarOffsetTop(int32_t value) = 0;
    virtual int32_t BarOffsetRight() = 0;
    virtual void PutBarOffsetRight(int32_t value) = 0;
    virtual int32_t BarOffsetBottom() = 0;
    virtual void PutBarOffsetBottom(int32_t value) = 0;
    virtual int32_t TextAlignment() = 0;
    virtual void PutTextAlignment(int32_t value) = 0;

  protected:
    ~IfillGauge() = default;
};

}  // namespace fillgauge
