// A fixture that registers the test component library through the
// registration tool, as a separate process would, and creates a Probe by its
// programmatic name through the registry.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/classes.h"
#include "platform/process.h"

namespace host::testing {

inline std::string BuildPath(const std::string& relative) {
    return std::string(SUITE_BUILD_DIR) + "/" + relative;
}

inline int RunRegsvr32(const std::string& args) {
    platform::Result<platform::Process> p =
        platform::Process::Start(BuildPath("bin/regsvr32") + " /s " + args);
    return p ? p->Wait() : -1;
}

class ProbeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(RunRegsvr32(BuildPath("lib/probe.dll")), 0);
        Result<ComPtr<IDispatch>> created = CreateObject(u"ProbeLib.Probe");
        ASSERT_TRUE(created) << "error " << created.error().number;
        probe_ = *created;
    }

    ComPtr<IDispatch> probe_;
};

}  // namespace host::testing
