// The display control's dual interface IglowPlate: its members as virtual
// functions, for C++ hosts that call them directly instead of through
// IDispatch::Invoke (ComPtr::As<IglowPlate>() on the created object). The
// behaviour is that of the late-bound calls by name or identifier:
//
//   - DigitsTotal (0..32) and DigitsAfterComma (0..DigitsTotal) setters
//     return S_FALSE and change nothing for a value outside their range;
//     every other setter accepts any value (Thickness and Height store
//     value / 2 * 2 + 1). Every accepted change marks the control as
//     changed and asks for a repaint; the digit setters lay the text out
//     into the show mask again.
//   - SetShowMask clears the 32 show-mask entries and copies the first
//     min(lCount, 32) of pData; GetShowMask copies the first
//     min(lBufferSize, 32) entries into pBuffer. Both return E_POINTER,
//     touching nothing, for a null pointer with a positive count.
//
// IPropertyPages gives a C++ host the control's property pages, in order:
// General (GenProp), Style (StyleProp), the standard colour page and Border
// (BordProp). The page classes are also registered on their own; an object
// made from one answers IPropertyPageClass.
//
// Threads: the host's user-interface thread calls every member.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/dispatch.h"
#include "platform/gfx/gdi.h"
#include "runtime/property_page.h"

namespace glowplate {

inline const host::GUID kLibId = host::Guid("{05631783-73E4-4E10-9387-6514720D229B}");
inline const host::GUID kClsid = host::Guid("{A821220F-A7EE-4CDF-9D0D-962F40F68786}");
inline const host::GUID kGenPropClsid = host::Guid("{ED625687-0326-450F-963A-006AECF610D4}");
inline const host::GUID kBordPropClsid = host::Guid("{5A8E9961-3E27-4F76-A55A-71BAB418FE83}");
inline const host::GUID kStylePropClsid = host::Guid("{4B01F49A-A0AA-4173-9092-D7299DAA5587}");

struct IglowPlate : host::IDispatch {
    static const host::GUID& Iid() {
        static const host::GUID iid = host::Guid("{1EC5BF93-6CDB-450E-B30E-B7C1F16932FC}");
        return iid;
    }

    virtual void PutBackColor(platform::OLE_COLOR clr) = 0;
    virtual platform::OLE_COLOR BackColor() = 0;
    virtual void PutBorderStyle(int32_t style) = 0;
    virtual int32_t BorderStyle() = 0;
    virtual int32_t DigitsTotal() = 0;
    virtual host::SuccessCode PutDigitsTotal(int32_t newVal) = 0;
    virtual int32_t DigitsAfterComma() = 0;
    virtual host::SuccessCode PutDigitsAfterComma(int32_t newVal) = 0;
    virtual int32_t Style() = 0;
    virtual void PutStyle(int32_t newVal) = 0;
    virtual int32_t Thickness() = 0;
    virtual void PutThickness(int32_t newVal) = 0;
    virtual int32_t Height() = 0;
    virtual void PutHeight(int32_t newVal) = 0;
    virtual platform::OLE_COLOR ActiveColor() = 0;
    virtual void PutActiveColor(platform::OLE_COLOR newVal) = 0;
    virtual platform::OLE_COLOR UnActiveColor() = 0;
    virtual void PutUnActiveColor(platform::OLE_COLOR newVal) = 0;
    virtual int32_t OffsetLeft() = 0;
    virtual void PutOffsetLeft(int32_t newVal) = 0;
    virtual int32_t OffsetTop() = 0;
    virtual void PutOffsetTop(int32_t newVal) = 0;
    virtual int32_t ShowLeadingZeros() = 0;
    virtual void PutShowLeadingZeros(int32_t newVal) = 0;
    virtual std::u16string Text() = 0;
    virtual void PutText(std::u16string newVal) = 0;
    virtual host::HRESULT SetShowMask(const int32_t* pData, int32_t lCount) = 0;
    virtual host::HRESULT GetShowMask(int32_t* pBuffer, int32_t lBufferSize) = 0;

  protected:
    ~IglowPlate() = default;
};

// The page interfaces of the run time, which every control with pages shares.
using runtime::IPropertyPageClass;
using runtime::IPropertyPages;

}  // namespace glowplate
