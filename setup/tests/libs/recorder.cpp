// A stand-in for the control library "Roster30.ocx" that records each call of
// its two entry points as a line in "<platform root>/roster30-calls.txt".
// Its status is 0, or the hexadecimal value of $ROSTER30_STATUS when set, so
// that a test can make registration fail.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "platform/paths.h"

namespace {

int32_t Record(const char* entry) {
    std::ofstream(platform::PlatformRoot() + "/roster30-calls.txt", std::ios::app) << entry << "\n";
    const char* status = std::getenv("ROSTER30_STATUS");
    return status ? static_cast<int32_t>(std::strtoul(status, nullptr, 16)) : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t DllRegisterServer() {
    return Record("DllRegisterServer");
}

extern "C" __attribute__((visibility("default"))) int32_t DllUnregisterServer() {
    return Record("DllUnregisterServer");
}
