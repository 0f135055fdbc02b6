// The timer control: Interval, Enabled and ticks (the window timer is
// tested with the form's window).
#include <gtest/gtest.h>

#include "host/errors.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

TEST(TimerTest, TicksOnlyWhileEnabledWithAnInterval) {
    Form f;
    auto& timer = Must(f.Add<Timer>(u"tmr"));
    int ticks = 0;
    timer.TimerEvent = [&] { ++ticks; };
    timer.Tick();
    EXPECT_EQ(ticks, 0) << "an interval of 0 does not tick";
    EXPECT_EQ(timer.SetInterval(70000).error().number, host::kErrInvalidPropertyValue);
    ASSERT_TRUE(timer.SetInterval(500).ok());
    timer.Tick();
    timer.SetEnabled(false);
    timer.Tick();
    EXPECT_EQ(ticks, 1);
}

}  // namespace
