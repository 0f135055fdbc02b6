// The table of host functions behind 32-bit handles. g_mutex guards it;
// calls run outside it on a reference of their own.
//
// A thread that calls one function over and over (a worker fed by its
// host) resolves it from a cache of its own (ThreadCache) that holds its own
// reference to the function: such a call touches no counter that other
// threads write, where taking a reference of the table's would make every
// worker of one function fight over its count. The cache is trusted while
// no handle has been released since it was filled (g_releases). ReleaseAddr
// drops the caches' references to the function at once, except that of a
// cache whose thread is calling it, which its thread drops when the call
// returns: the owner marks its call (`calling`) before it looks at
// g_releases, ReleaseAddr moves g_releases before it looks at `calling`,
// both sequentially consistent, so one of the two sees the other.
#include "platform/addr_of.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "platform/internal/threads.h"

namespace platform {

namespace {

std::shared_mutex g_mutex;
std::unordered_map<int32_t, std::shared_ptr<const HostFunction>> g_functions;
std::unordered_map<int32_t (*)(int32_t), int32_t> g_plainHandles;
// Handles start away from small numbers, which are easy to pass by mistake.
int32_t g_next = 0x4000;
// Moved by every successful ReleaseAddr, after the handle has left the table.
std::atomic<uint64_t> g_releases{0};

// One thread's last resolved function. `mutex` guards `function` and
// `dropWhenIdle` and every write of `handle` and `raw`, which the owner
// reads without it; it is taken inside a NoSuspendScope. `filledAt` is the
// owner's alone.
struct ThreadCache {
    ThreadCache();
    ~ThreadCache();
    std::mutex mutex;
    std::atomic<int32_t> handle{0};
    std::atomic<const HostFunction*> raw{nullptr};  // function.get(), or null
    std::shared_ptr<const HostFunction> function;   // the cache's own reference
    std::atomic<int> calling{0};  // calls of `raw` running on the owner, nested ones too
    bool dropWhenIdle = false;    // released while called: the owner drops it after
    uint64_t filledAt = 0;        // g_releases as it was before the lookup
};

// Never destroyed: threads that outlive main may still end and leave it.
std::mutex& g_cachesMutex = *new std::mutex;
std::vector<ThreadCache*>& g_caches = *new std::vector<ThreadCache*>;  // guarded by g_cachesMutex

ThreadCache::ThreadCache() {
    NoSuspendScope scope;
    std::lock_guard lock(g_cachesMutex);
    g_caches.push_back(this);
}

ThreadCache::~ThreadCache() {
    {
        NoSuspendScope scope;
        std::lock_guard lock(g_cachesMutex);
        std::erase(g_caches, this);
    }
    function.reset();
}

thread_local ThreadCache t_cache;

// The functions this thread is calling that its cache does not hold,
// innermost last. Kept here rather than on the stack so that a thread ended
// by force, which leaves its stack without unwinding, still lets go of them
// when it ends.
thread_local std::vector<std::shared_ptr<const HostFunction>> t_running;

// The owner, after a call from its cache: drops the function if it was
// released meanwhile and no other call of it runs.
void LeaveCachedCall(ThreadCache& cache) {
    cache.calling.fetch_sub(1);
    if (g_releases.load() == cache.filledAt) return;
    std::shared_ptr<const HostFunction> dropped;
    NoSuspendScope scope;
    std::lock_guard lock(cache.mutex);
    if (!cache.dropWhenIdle || cache.calling.load() != 0) return;
    dropped = std::move(cache.function);
    cache.raw.store(nullptr, std::memory_order_relaxed);
    cache.handle.store(0, std::memory_order_relaxed);
    cache.dropWhenIdle = false;
}

// The owner: makes `function` the cached one. Only while no call of the
// cached one runs.
void Fill(ThreadCache& cache, int32_t handle, std::shared_ptr<const HostFunction> function,
          uint64_t releases) {
    std::shared_ptr<const HostFunction> old;
    NoSuspendScope scope;
    std::lock_guard lock(cache.mutex);
    old = std::move(cache.function);
    cache.raw.store(function.get(), std::memory_order_relaxed);
    cache.handle.store(handle, std::memory_order_relaxed);
    cache.function = std::move(function);
    cache.dropWhenIdle = false;
    cache.filledAt = releases;
}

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
    {
        std::unique_lock lock(g_mutex);
        if (g_functions.erase(handle) == 0) return false;
        g_releases.fetch_add(1);
    }
    // Destroyed once no lock is held: a host function may do anything as it goes.
    std::vector<std::shared_ptr<const HostFunction>> dropped;
    NoSuspendScope scope;
    std::lock_guard lock(g_cachesMutex);
    for (ThreadCache* cache : g_caches) {
        std::lock_guard cacheLock(cache->mutex);
        if (cache->handle.load(std::memory_order_relaxed) != handle || !cache->function) continue;
        if (cache->calling.load() != 0) {
            cache->dropWhenIdle = true;
            continue;
        }
        dropped.push_back(std::move(cache->function));
        cache->raw.store(nullptr, std::memory_order_relaxed);
        cache->handle.store(0, std::memory_order_relaxed);
    }
    return true;
}

std::shared_ptr<const HostFunction> ResolveAddr(int32_t handle) {
    std::shared_lock lock(g_mutex);
    auto it = g_functions.find(handle);
    return it == g_functions.end() ? nullptr : it->second;
}

namespace {

// Calls a function that the cache does not hold, holding it meanwhile.
TrappedCall CallHeld(std::shared_ptr<const HostFunction> function, int32_t argument) {
    TrappedCall call;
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

}  // namespace

TrappedCall CallAddr(int32_t handle, int32_t argument) {
    ThreadCache& cache = t_cache;
    // At most twice: once more after filling the cache, unless a release
    // comes between.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const HostFunction* cached = cache.raw.load(std::memory_order_relaxed);
        if (cached && cache.handle.load(std::memory_order_relaxed) == handle) {
            cache.calling.fetch_add(1);
            if (g_releases.load() == cache.filledAt) {
                TrappedCall call;
                int32_t value = 0;
                call.fault = RunTrapped([&] { value = (*cached)(argument); });
                LeaveCachedCall(cache);
                call.value = value;
                return call;
            }
            LeaveCachedCall(cache);
        }
        // Read before the table: a release that comes after this load but
        // before the lookup makes the next call look again.
        const uint64_t releases = g_releases.load();
        std::shared_ptr<const HostFunction> function = ResolveAddr(handle);
        // Called from inside a call of the cached function, the cached one
        // stays and this one is held while it runs.
        if (!function || cache.calling.load(std::memory_order_relaxed) != 0)
            return CallHeld(std::move(function), argument);
        Fill(cache, handle, std::move(function), releases);
    }
    // Releases kept coming: called without the cache.
    return CallHeld(ResolveAddr(handle), argument);
}

}  // namespace platform
