// The timer control: raises Timer every Interval milliseconds while the
// form's thread pumps messages. Invisible at run time.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/control.h"

namespace runtime {

// A timer: raises Timer every Interval milliseconds while Enabled and the
// interval is above 0. Invisible at run time.
class Timer : public Control {
  public:
    Timer(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "Timer"; }
    int32_t Interval() const { return interval_; }
    // Error 380 "Invalid property value" outside 0 to 65535.
    host::Status SetInterval(int32_t ms);
    bool Running() const { return Enabled() && interval_ > 0; }
    std::function<void()> TimerEvent;
    // One tick: raises Timer when the timer runs. The form's window calls it
    // for each WM_TIMER of this timer while its thread pumps messages.
    void Tick();
    void Paint(platform::HDC, int, int) override {}
    void EnabledChanged() override;
    void WindowCreated() override { Arm(); }
    void OnWindowTimer() override { Tick(); }

  private:
    // Starts, restarts or stops the form's window timer to match Interval
    // and Enabled.
    void Arm();
    int32_t interval_ = 0;
};

}  // namespace runtime
