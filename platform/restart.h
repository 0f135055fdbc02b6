// The system restart service behind ExitWindowsEx. It records each request
// in the registry (HKEY_LOCAL_MACHINE\System\Restart: "Flags" of the last
// request and "Requests", how many were made) and never ends the session or
// restarts the machine by itself: only when the environment variable
// DESKSUITE_RESTART_COMMAND names a command is that command run (split into
// words as a command line, no shell) and waited for.
//
// Threads: any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

inline constexpr uint32_t EWX_LOGOFF = 0x0, EWX_SHUTDOWN = 0x1, EWX_REBOOT = 0x2, EWX_FORCE = 0x4,
                          EWX_POWEROFF = 0x8;
inline constexpr const char* kRestartCommandVariable = "DESKSUITE_RESTART_COMMAND";

// True once the request is recorded (and the command, if one is set,
// started); false with last error 87 for flags beyond the five above, or
// with the registry's error code when the request cannot be recorded. A
// command that cannot be started fails with last error 2.
bool ExitWindowsEx(uint32_t flags, uint32_t reserved);

struct RestartRequests {
    uint32_t lastFlags = 0;
    uint32_t count = 0;
};
// What has been asked so far; nothing before the first request.
std::optional<RestartRequests> RecordedRestartRequests();

}  // namespace platform
