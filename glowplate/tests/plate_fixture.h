// The fixture of the control's tests: a control registered through the
// registration tool and created by its programmatic name, a container site
// that counts what the control tells it, and raw dispatch helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glowplate/digits.h"
#include "glowplate/iglowplate.h"
#include "host/classes.h"
#include "host/control.h"
#include "host/tests/probe_fixture.h"
#include "platform/text.h"

namespace glowplate::testing {

using host::ComPtr;
using host::HRESULT;
using host::IDispatch;
using host::Variant;

// Counts what the control tells its container.
class CountingSite : public host::ComObject<host::IControlSite> {
  public:
    host::AmbientProperties Ambient() override { return {}; }
    platform::HWND ContainerWindow() override { return nullptr; }
    std::vector<host::SiblingInfo> Siblings() override { return {}; }
    void OnControlChanged(host::DISPID) override { ++changed; }
    void InvalidateControl() override { ++repaints; }
    int changed = 0, repaints = 0;
};

// A control registered through the registration tool and created by its
// programmatic name, as a host makes it.
class PlateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(host::testing::RunRegsvr32(host::testing::BuildPath("lib/glowPlate.ocx")), 0);
        plate_ = New();
        ASSERT_TRUE(plate_);
        iface_ = plate_.As<IglowPlate>();
        ASSERT_TRUE(iface_);
    }
    static ComPtr<IDispatch> New() {
        host::Result<ComPtr<IDispatch>> made = host::CreateObject(u"glowPlate.glowPlate");
        EXPECT_TRUE(made);
        return made ? *made : nullptr;
    }
    // The cells the control shows, in the show mask.
    static std::vector<int32_t> Cells(IglowPlate* plate) {
        std::vector<int32_t> cells(size_t(plate->DigitsTotal()));
        EXPECT_EQ(plate->GetShowMask(cells.data(), int32_t(cells.size())), host::S_OK);
        return cells;
    }
    ComPtr<IDispatch> plate_;
    ComPtr<IglowPlate> iface_;
};

// A put through IDispatch::Invoke, with the status it returns.
inline HRESULT RawPut(IDispatch* object, std::u16string name, Variant value) {
    host::DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(host::IID_NULL, &name, 1, 0, &id), host::S_OK);
    host::DISPID named = host::DISPID_PROPERTYPUT;
    host::DISPPARAMS params{&value, &named, 1, 1};
    return object->Invoke(id, host::IID_NULL, 0, host::DISPATCH_PROPERTYPUT, &params, nullptr,
                          nullptr, nullptr);
}

inline Variant Get(IDispatch* object, const char16_t* name) {
    host::Result<Variant> v = host::GetProperty(object, name);
    EXPECT_TRUE(v) << platform::Utf16ToUtf8(name);
    return v ? *v : Variant();
}

}  // namespace glowplate::testing
