/*
 * Checks how ControlState behaves without a container and with one. The first test expects default
 * ambient values and harmless notifications; the second attaches a recording site and expects
 * questions to be answered by it and changes and repaints to reach it.
 */
#include "host/control_state.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Answers with fixed values and records what it is told, so a test can compare both directions.
class RecordingSite : public ComObject<IControlSite> {
  public:
    AmbientProperties Ambient() override {
        AmbientProperties a;
        // The opposite of the default an unsited control sees, which proves that the answer comes
        // from the site.
        a.userMode = false;
        a.displayName = u"Ctl1";
        return a;
    }
    platform::HWND ContainerWindow() override { return reinterpret_cast<platform::HWND>(0x1234); }
    std::vector<SiblingInfo> Siblings() override {
        SiblingInfo s;
        s.name = u"txtName";
        return {s};
    }
    void OnControlChanged(DISPID id) override { changed.push_back(id); }
    void InvalidateControl() override { ++invalidated; }

    std::vector<DISPID> changed;
    int invalidated = 0;
};

TEST(ControlState, UnsitedControlsSeeDefaultAmbientsAndNoContainer) {
    ControlState state;
    EXPECT_TRUE(state.UserMode());
    EXPECT_EQ(state.Ambient().font.name, u"MS Sans Serif");
    EXPECT_EQ(state.ContainerWindow(), nullptr);
    EXPECT_TRUE(state.Siblings().empty());
    state.PropertyChanged(3);  // no site to tell, and no crash
    state.Refresh();
    EXPECT_TRUE(state.IsDirty());
}

TEST(ControlState, ASitedControlReportsChangesAndRepaintsToItsContainer) {
    auto site = MakeObject<RecordingSite>();
    ControlState state;
    state.SetSite(site.get());
    EXPECT_FALSE(state.UserMode());
    EXPECT_EQ(state.Ambient().displayName, u"Ctl1");
    EXPECT_EQ(state.ContainerWindow(), reinterpret_cast<platform::HWND>(0x1234));
    ASSERT_EQ(state.Siblings().size(), 1u);
    EXPECT_EQ(state.Siblings()[0].name, u"txtName");

    EXPECT_FALSE(state.IsDirty());
    state.PropertyChanged(7);
    // A negative number must pass through unchanged, and the order of the two changes is compared
    // as well.
    state.PropertyChanged(-501);
    state.Refresh();
    EXPECT_TRUE(state.IsDirty());
    EXPECT_EQ(site->changed, (std::vector<DISPID>{7, -501}));
    EXPECT_EQ(site->invalidated, 1);
    state.SetSite(nullptr);
}

}  // namespace
}  // namespace host
