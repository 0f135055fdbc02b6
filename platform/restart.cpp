// The restart service: requests are recorded, and run only as the command a
// person named.
#include "platform/restart.h"

#include <cstdlib>
#include <string>

#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace platform {

namespace {

constexpr const char* kRestartKey = "System\\Restart";

// A null key, a missing value or text with anything after the number counts as 0: "12" gives 12,
// "12x" gives 0.
uint32_t ReadCount(const RegistryKey* key, const char* name) {
    const std::string* v = key ? key->Value(name) : nullptr;
    if (!v) return 0;
    char* end = nullptr;
    unsigned long n = std::strtoul(v->c_str(), &end, 10);
    return end && *end == 0 ? uint32_t(n) : 0;
}

}  // namespace

bool ExitWindowsEx(uint32_t flags, uint32_t) {
    // The flags add up to 15, so 16 is refused; EWX_LOGOFF is 0 and passes.
    if (flags & ~(EWX_SHUTDOWN | EWX_REBOOT | EWX_FORCE | EWX_POWEROFF)) {
        SetLastError(87);
        return false;
    }
    Status recorded = Registry::Update([&](RegistryTree& tree) -> Status {
        RegistryKey& key = tree.Create(Hive::LocalMachine, kRestartKey);
        // Read and raised inside one Update, so two processes asking at once are both counted.
        key.SetValue("Requests", std::to_string(ReadCount(&key, "Requests") + 1));
        key.SetValue("Flags", std::to_string(flags));
        return {};
    });
    // A request that was not recorded never reaches the command.
    if (!recorded) {
        SetLastError(static_cast<unsigned long>(recorded.error().code));
        return false;
    }
    const char* command = std::getenv(kRestartCommandVariable);
    if (!command || !*command) return true;
    Result<Process> started = Process::Start(command);
    if (!started) {
        SetLastError(2);
        return false;
    }
    // The outcome of the wait is not looked at, so true does not mean the command succeeded.
    started->Wait();
    return true;
}

std::optional<RestartRequests> RecordedRestartRequests() {
    Result<std::shared_ptr<const RegistryTree>> tree = Registry::Load();
    // An unreadable registry and no request yet both give nullopt.
    if (!tree) return std::nullopt;
    const RegistryKey* key = (*tree)->Find(Hive::LocalMachine, kRestartKey);
    if (!key) return std::nullopt;
    return RestartRequests{ReadCount(key, "Flags"), ReadCount(key, "Requests")};
}

}  // namespace platform
