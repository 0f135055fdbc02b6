// What the demonstration program's tests share: registering a build of the
// thread control (or the stand-in) in the test's own registry through the
// registration tool, as a user would.
#pragma once

#include <string>

#include "platform/process.h"

namespace weftdemo::testing {

inline std::string BuildPath(const std::string& relative) {
    return std::string(SUITE_BUILD_DIR) + "/" + relative;
}

// Registers the library silently; the tool's exit code (0 on success).
inline int Register(const std::string& library) {
    platform::Result<platform::Process> tool =
        platform::Process::Start(BuildPath("bin/regsvr32") + " /s " + library);
    return tool ? tool->Wait() : -1;
}

}  // namespace weftdemo::testing
