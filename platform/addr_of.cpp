// The table of host functions behind 32-bit handles. g_mutex guards it;
// calls run outside it on a shared pointer of their own. A thread that calls
// one function over and over (a worker fed by its host) resolves it from a
// cache of its own, without the table's lock: the cache holds the function
// weakly and is trusted only while no handle has been released since it
// was filled (g_releases).
#include "platform/addr_of.h"

#include <atomic>
#include <cassert>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

std::shared_mutex g_mutex;
std::unordered_map<int32_t, std::shared_ptr<const HostFunction>> g_functions;
std::unordered_map<int32_t (*)(int32_t), int32_t> g_plainHandles;
// Handles start away from small numbers, which are easy to pass by mistake.
int32_t g_next = 0x4000;
// Moved by every successful ReleaseAddr, after the handle has left the table.
std::atomic<uint64_t> g_releases{0};

struct ResolvedHandle {
    int32_t handle = 0;
    uint64_t releases = 0;
    std::weak_ptr<const HostFunction> function;
};
thread_local ResolvedHandle t_lastResolved;

// The functions this thread is calling, innermost last. Kept here rather
// than on the stack so that a thread ended by force, which leaves its stack
// without unwinding, still lets go of them when it ends.
thread_local std::vector<std::shared_ptr<const HostFunction>> t_running;

int32_t Register(HostFunction function) {
    int32_t handle = g_next++;
    assert(handle != -1 && handle != 0 && "function handles ran out");
    g_functions.emplace(handle, std::make_shared<const HostFunction>(std::move(function)));
    return handle;
}

}  // namespace

int32_t AddrOf(int32_t (*function)(int32_t)) {
    assert(function != nullptr && "AddrOf of no function");
    std::unique_lock lock(g_mutex);
    auto it = g_plainHandles.find(function);
    if (it != g_plainHandles.end() && g_functions.count(it->second)) return it->second;
    int32_t handle = Register(function);
    g_plainHandles[function] = handle;
    return handle;
}

int32_t AddrOf(HostFunction function) {
    assert(function && "AddrOf of no function");
    std::unique_lock lock(g_mutex);
    return Register(std::move(function));
}

bool ReleaseAddr(int32_t handle) {
    std::unique_lock lock(g_mutex);
    if (g_functions.erase(handle) == 0) return false;
    g_releases.fetch_add(1, std::memory_order_release);
    return true;
}

std::shared_ptr<const HostFunction> ResolveAddr(int32_t handle) {
    std::shared_lock lock(g_mutex);
    auto it = g_functions.find(handle);
    return it == g_functions.end() ? nullptr : it->second;
}

TrappedCall CallAddr(int32_t handle, int32_t argument) {
    TrappedCall call;
    ResolvedHandle& last = t_lastResolved;
    // Read before the table: a release that comes after this load but
    // before the lookup makes the next call look again.
    const uint64_t releases = g_releases.load(std::memory_order_acquire);
    std::shared_ptr<const HostFunction> function;
    if (last.handle == handle && last.releases == releases) function = last.function.lock();
    if (!function) {
        function = ResolveAddr(handle);
        last = {handle, releases, function};
    }
    if (!function) {
        call.fault = Fault::UnresolvedAddress;
        return call;
    }
    const HostFunction* running = function.get();
    t_running.push_back(std::move(function));
    int32_t value = 0;
    call.fault = RunTrapped([&] { value = (*running)(argument); });
    t_running.pop_back();
    call.value = value;
    return call;
}

}  // namespace platform
