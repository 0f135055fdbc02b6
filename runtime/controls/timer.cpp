// The timer control.
#include "runtime/controls/timer.h"

#include "host/errors.h"
#include "runtime/form.h"

namespace runtime {

using namespace platform;

// Keeps the form's window timer in step with the control: interval, enabled state and window
// creation all lead to Arm, which passes 0 unless the timer runs.
Timer::Timer(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {
    SetTabStop(false);
}

host::Status Timer::SetInterval(int32_t ms) {
    if (ms < 0 || ms > 65535) return host::RuntimeError(host::kErrInvalidPropertyValue);
    interval_ = ms;
    Arm();
    return {};
}

void Timer::EnabledChanged() {
    Arm();
}

void Timer::Arm() {
    Parent().SetControlTimer(*this, Running() ? uint32_t(interval_) : 0);
}

void Timer::Tick() {
    // Tested again, so a tick that arrives after a stop raises nothing.
    if (Running()) Raise(TimerEvent);
}

}  // namespace runtime
