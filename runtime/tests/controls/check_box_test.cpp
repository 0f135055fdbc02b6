// The check box: clicks and Space toggle it; values outside 0 to 2 fail.
#include <gtest/gtest.h>

#include "host/errors.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

TEST(CheckBoxTest, ClicksAndSpaceToggle) {
    Form f;
    auto& check = Must(f.Add<CheckBox>(u"Check1"));
    f.Show();
    f.Click(check);
    EXPECT_EQ(check.Value(), 1);
    f.PressKey(vbKeySpace);
    EXPECT_EQ(check.Value(), 0);
    EXPECT_EQ(check.SetValue(3).error().number, host::kErrInvalidPropertyValue);
}

}  // namespace
