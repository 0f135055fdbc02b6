// What the add-in's tests share: paths in the build folder and the add-in
// library registered with the suite's regsvr32, in the test's own platform
// root.
#pragma once

#include <string>

#include "platform/process.h"

namespace cuescope::testing {

inline std::string BuildPath(const std::string& relative) {
    return std::string(SUITE_BUILD_DIR) + "/" + relative;
}

// The exit code of `regsvr32 /s CueScope.dll` (0 when registered).
inline int RegisterAddin() {
    platform::Result<platform::Process> p = platform::Process::Start(
        BuildPath("bin/regsvr32") + " /s " + BuildPath("lib/CueScope.dll"));
    return p ? p->Wait() : -1;
}

}  // namespace cuescope::testing
