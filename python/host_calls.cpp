#include "host_calls.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "convert.h"
#include "exit_guard.h"
#include "object_ref.h"
#include "platform/addr_of.h"
#include "platform/messages.h"
#include "platform/no_suspend.h"
#include "platform/window.h"

namespace automation {

namespace {

// The exception a failing Python host function leaves with: the caller's
// fault trap takes it as a faulting call.
class HostFunctionFault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Owns the callable; it is dropped with the interpreter lock taken, on
// whatever thread releases the last copy, or left alone once the
// interpreter is ending.
struct HeldCallable {
    explicit HeldCallable(py::object c) : callable(std::move(c)) {}
    ~HeldCallable() {
        if (!RunInPython([&] { callable = py::object(); })) callable.release();
    }
    py::object callable;
};

int32_t CallHeld(const HeldCallable& held, int32_t argument) {
    // No suspension or termination while the interpreter lock may be held.
    platform::NoSuspendScope noSuspend;
    std::optional<std::string> failure;
    int32_t value = 0;
    {
        CallbackScope callback;
        PythonScope python;
        if (python.Refused()) throw HostFunctionFault("the Python interpreter is ending");
        try {
            host::Variant v = ToVariant(held.callable(argument), host::VT_I4);
            value = v.IsEmpty() ? 0 : v.I4();
        } catch (py::error_already_set& e) {
            failure = e.what();
            e.discard_as_unraisable("host function called by a component");
        }
    }
    if (failure) throw HostFunctionFault(*failure);
    return value;
}

}  // namespace

int32_t AddrOf(py::object callable) {
    if (!PyCallable_Check(callable.ptr())) throw py::type_error("AddrOf needs a callable");
    auto held = std::make_shared<HeldCallable>(std::move(callable));
    return platform::AddrOf(
        [held](int32_t argument) -> int32_t { return CallHeld(*held, argument); });
}

bool ReleaseAddr(int32_t handle) {
    return WithoutLock([&] { return platform::ReleaseAddr(handle); });
}

int PumpWaitingMessages() {
    ReleaseDeferred();
    return WithoutLock([] { return platform::PumpWaitingMessages(); });
}

bool PumpMessages(std::optional<uint32_t> timeoutMs, py::object until) {
    using Clock = std::chrono::steady_clock;
    // Pumps in slices, so that a pending signal (Ctrl+C) is seen in time.
    constexpr auto kSlice = std::chrono::milliseconds(100);
    const auto deadline =
        timeoutMs ? Clock::now() + std::chrono::milliseconds(*timeoutMs) : Clock::time_point::max();
    bool raised = false;
    auto done = [&] {
        if (until.is_none()) return !timeoutMs && !platform::ThreadHasVisibleWindows();
        py::gil_scoped_acquire gil;
        try {
            return py::bool_(until()).cast<bool>();
        } catch (py::error_already_set& e) {
            e.restore();  // raised again once the pump has returned
            raised = true;
            return true;
        }
    };
    for (;;) {
        ReleaseDeferred();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        auto slice = std::max(std::chrono::milliseconds(0), std::min(left, kSlice));
        bool held = WithoutLock([&] {
            return platform::PumpMessagesUntil(done, static_cast<uint32_t>(slice.count()));
        });
        if (raised) throw py::error_already_set();
        if (held) return true;
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        if (Clock::now() >= deadline) return false;
    }
}

}  // namespace automation
