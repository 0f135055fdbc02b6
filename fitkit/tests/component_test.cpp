// FitKit as a host sees it: registered by the registration tool, both
// classes created by their programmatic names and called late-bound.
#include <gtest/gtest.h>

#include "host/classes.h"
#include "host/conformance/conformance.h"
#include "platform/process.h"
#include "platform/window.h"
#include "runtime/controls.h"
#include "runtime/form.h"

namespace fitkit {
namespace {

using host::Variant;
using host::conformance::Conformance;

// Tests the built library from outside: it is registered with regsvr32, its objects are created by
// programmatic name, and calls go through the dispatch interface. Two case records feed the shared
// conformance suite with the identity and member ids of each class. The fixture registers the
// library before each of its own tests, which then drive real forms and check the effect on
// controls and window procedures.
std::string BuildPath(const std::string& relative) {
    return std::string(SUITE_BUILD_DIR) + "/" + relative;
}

host::conformance::ComponentCase ResizableCase() {
    host::conformance::ComponentCase c;
    c.name = "ResizableControls";
    c.library = "lib/fitkit.dll";
    c.progId = u"FitKit.ResizableControls";
    c.clsid = host::Guid("{E52F940B-0DF1-4F03-9ED6-2B5729E498BD}");
    // Pairs each member name with its dispatch id; the id of Reference is also used directly in a
    // test below.
    c.members = {{u"Reference", 0x68030002},
                 {u"RefWidth", 0x68030001},
                 {u"RefHeight", 0x68030000},
                 {u"Add", 0x60030003},
                 {u"Resize", 0x60030004}};
    return c;
}

host::conformance::ComponentCase TrackSizeCase() {
    host::conformance::ComponentCase c;
    c.name = "TrackSizeObject";
    c.library = "lib/fitkit.dll";
    c.progId = u"FitKit.TrackSizeObject";
    c.clsid = host::Guid("{D12C2B2E-1D4F-4D80-8233-E4E3C1F0C0E7}");
    c.members = {{u"MinWidth", 0x68030003},
                 {u"MinHeight", 0x68030002},
                 {u"MaxWidth", 0x68030001},
                 {u"MaxHeight", 0x68030000},
                 {u"Capture", 0x60030004}};
    return c;
}

INSTANTIATE_TEST_SUITE_P(FitKit, Conformance, ::testing::Values(ResizableCase(), TrackSizeCase()),
                         host::conformance::CaseName);

class Component : public ::testing::Test {
  protected:
    // Waits for the tool to exit, since Create can find the classes only once registration is
    // complete. A failed assertion here keeps the test body from running.
    void SetUp() override {
        platform::Result<platform::Process> p = platform::Process::Start(
            BuildPath("bin/regsvr32") + " /s " + BuildPath("lib/fitkit.dll"));
        ASSERT_TRUE(p);
        ASSERT_EQ(p->Wait(), 0);
    }
    // Uses EXPECT because ASSERT needs a function returning void; callers must therefore check the
    // returned pointer themselves.
    static host::ComPtr<host::IDispatch> Create(std::u16string_view progId) {
        host::Result<host::ComPtr<host::IDispatch>> created = host::CreateObject(progId);
        EXPECT_TRUE(created) << "error " << created.error().number;
        return created ? *created : nullptr;
    }
};

TEST_F(Component, AFormsControlsFollowTheFormThroughTheInterface) {
    runtime::Form form;
    form.Move(0, 0, 6000, 4000);
    auto button = form.Add<runtime::CommandButton>(u"Command1");
    ASSERT_TRUE(button.ok());
    (*button)->Move(100, 200, 1000, 500);

    host::ComPtr<host::IDispatch> layout = Create(u"FitKit.ResizableControls");
    ASSERT_TRUE(layout);
    host::ComPtr<host::IDispatch> formObject(form.Object());
    // Sets the property by reference and by id. This makes the object read the form's size, so
    // RefWidth is 6000 before any Resize.
    ASSERT_TRUE(host::Invoke(layout.get(), 0x68030002, host::DISPATCH_PROPERTYPUTREF,
                             {Variant(formObject)}));
    EXPECT_EQ(*host::GetProperty(layout.get(), u"RefWidth"), Variant(6000.0f));
    host::ComPtr<host::IDispatch> buttonObject((*button)->Object());
    // Add's ratios are optional: left and top move, width follows.
    ASSERT_TRUE(
        host::CallMethod(layout.get(), u"Add",
                         {Variant(buttonObject), Variant(0.5f), Variant(0.0f), Variant(1.0f)}));
    // The form grows by 2000 twips: left becomes 100 + 2000 * 0.5 = 1100 and width 1000 + 2000 * 1
    // = 3000.
    ASSERT_TRUE(host::PutProperty(form.Object(), u"Width", Variant(int32_t{8000})));
    ASSERT_TRUE(host::CallMethod(layout.get(), u"Resize"));  // sizes read from the reference
    EXPECT_EQ((*button)->Left(), 1100);
    EXPECT_EQ((*button)->Width(), 3000);
    EXPECT_EQ(*host::GetProperty(layout.get(), u"RefWidth"), Variant(8000.0f));
}

TEST_F(Component, TheLimitsHoldUntilTheLastObjectGoes) {
    runtime::Form form;
    form.Move(0, 0, 6000, 4500);
    form.Load();
    // Taken before Capture, so the end of the test can tell that the very same procedure is back.
    const intptr_t own = platform::GetWindowLongPtr(form.hWnd(), platform::GWLP_WNDPROC);
    host::ComPtr<host::IDispatch> limits = Create(u"FitKit.TrackSizeObject");
    host::ComPtr<host::IDispatch> other = Create(u"FitKit.TrackSizeObject");
    ASSERT_TRUE(limits && other);
    ASSERT_TRUE(host::CallMethod(limits.get(), u"Capture",
                                 {Variant(int32_t(reinterpret_cast<intptr_t>(form.hWnd())))}));
    // Put through one object and read through the other, because the limits belong to the thread.
    // At 15 twips per pixel 3007 is cut to 200 pixels, so the form stops at 3000 and not at 3007.
    ASSERT_TRUE(host::PutProperty(other.get(), u"MinWidth", Variant(3007.0f)));
    EXPECT_EQ(*host::GetProperty(limits.get(), u"MinWidth"), Variant(3007.0f));
    ASSERT_TRUE(host::PutProperty(form.Object(), u"Width", Variant(int32_t{1000})));
    EXPECT_EQ(form.Width(), 3000);  // 200 pixels

    other = nullptr;  // releasing any object of the thread releases the hook
    // The first object is still alive here, yet its limit no longer acts and the form can shrink
    // to 1000.
    EXPECT_EQ(platform::GetWindowLongPtr(form.hWnd(), platform::GWLP_WNDPROC), own);
    ASSERT_TRUE(host::PutProperty(form.Object(), u"Width", Variant(int32_t{1000})));
    EXPECT_EQ(form.Width(), 1000);
}

}  // namespace
}  // namespace fitkit
