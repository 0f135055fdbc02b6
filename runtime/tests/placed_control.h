// A component control placed on a form as a host places it: the library is
// registered with the registration tool, the control is created by its
// programmatic name through the registry, attached to a hosted control of
// the form and given its first-placement defaults. Component tests use it
// to drive a control through automation and the form.
//
// The library is registered in the test's own platform root.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/tests/probe_fixture.h"
#include "platform/text.h"
#include "runtime/form.h"
#include "runtime/hosted.h"
#include "runtime/screen.h"

namespace runtimetest {

class PlacedControl {
  public:
    // `library` relative to the build folder ("lib/CutoutBoxLib.ocx").
    PlacedControl(const std::string& library, std::u16string progId, std::u16string name)
        : form_(u"Form1") {
        EXPECT_EQ(host::testing::RunRegsvr32(host::testing::BuildPath(library)), 0) << library;
        host::Result<runtime::HostedControl*> placed =
            runtime::PlaceControl(form_, progId, std::move(name));
        EXPECT_TRUE(placed) << platform::Utf16ToUtf8(progId) << ": "
                            << (placed ? "" : platform::Utf16ToUtf8(placed.error().description));
        if (!placed) return;
        hosted_ = *placed;
        object_ = hosted_->InnerObject();
    }
    runtime::Form& form() { return form_; }
    runtime::HostedControl& hosted() { return *hosted_; }
    host::IDispatch* object() const { return object_.get(); }

  private:
    runtime::Form form_;
    host::ComPtr<host::IDispatch> object_;
    runtime::HostedControl* hosted_ = nullptr;
};

}  // namespace runtimetest
