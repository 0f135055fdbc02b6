// Menus: items found by name, popup menus through the chooser, menus by
// automation.
#include <gtest/gtest.h>

#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

// The chooser takes the user's place: it notes each request's x and picks the second item, Exit.
TEST(MenuTest, PopupMenuRunsTheChosenItem) {
    Form f;
    Menu& menu = f.AddMenu(u"mnuTray", u"Tray");
    Menu& open = menu.Add(u"mnuOpen", u"&Open");
    Menu& exit = menu.Add(u"mnuExit", u"E&xit");
    std::u16string log;
    open.Click = [&] { log += u"open;"; };
    exit.Click = [&] { log += u"exit;"; };
    f.PopupMenu(menu);
    EXPECT_EQ(log, u"") << "headless: closed without a choice";
    std::vector<std::optional<int32_t>> positions;
    auto previous = SetPopupMenuChooser([&](const PopupMenuRequest& r) {
        positions.push_back(r.x);
        return r.menu.Items()[1].get();
    });
    f.PopupMenu(menu, 2, 100, 50, &open);
    // A disabled item can still be chosen, but its Click doesn't run: two requests are recorded
    // and "exit;" is logged once.
    exit.SetEnabled(false);
    f.PopupMenu(menu);
    // The chooser refers to this test's locals, so the previous one must be back before they go.
    SetPopupMenuChooser(previous);
    EXPECT_EQ(log, u"exit;");
    EXPECT_EQ(positions, (std::vector<std::optional<int32_t>>{100, std::nullopt}));
    // Names are matched without regard to case.
    EXPECT_EQ(f.FindMenu(u"MNUOPEN"), &open);
    EXPECT_EQ(open.Parent(), &f);
    EXPECT_EQ(host::GetProperty(&exit, u"Enabled")->Bool(), 0);
}

}  // namespace
