// Option buttons: the option buttons of one container exclude each other.
#include <gtest/gtest.h>

#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

// Puts two buttons of one control array in a frame and a third straight on the form, then follows
// which values change after a click, an arrow key and the disabling of the frame.
TEST(OptionButtonTest, GroupsExcludeAndArrowsMoveWithinTheGroup) {
    Form f;
    auto& frame = Must(f.Add<Frame>(u"Frame1"));
    auto& a = Must(f.Add<OptionButton>(u"Option1", 0, &frame));
    auto& b = Must(f.Add<OptionButton>(u"Option1", 1, &frame));
    auto& outside = Must(f.Add<OptionButton>(u"Other"));
    f.Show();
    outside.SetValue(true);
    f.Click(a);
    EXPECT_TRUE(a.Value());
    // Down starts from the button just clicked and also sets the one it reaches.
    f.PressKey(vbKeyDown);
    EXPECT_TRUE(b.Value()) << "arrows move within the group";
    EXPECT_FALSE(a.Value());
    EXPECT_TRUE(outside.Value()) << "another container is another group";
    frame.SetEnabled(false);
    EXPECT_FALSE(f.Click(a)) << "a disabled container disables its controls";
}

}  // namespace
