// The environment object: command bars and their buttons, tool windows and
// their documents, the add-in list, components selected and activated,
// projects removed, run mode and the main window's menu keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ide/vbe.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace {

// A document that remembers the sizes it was told.
class FakeDocument : public ide::ToolDocument {
  public:
    // Appends and never overwrites, so a test can check both how often the size was reported and
    // in what order.
    void Resized(int32_t width, int32_t height) override { sizes.emplace_back(width, height); }
    std::vector<std::pair<int32_t, int32_t>> sizes;
};

class EnvironmentTest : public ::testing::Test {
  protected:
    // Both callables capture the fixture and read its members when they are called, not when the
    // environment is built. A test can therefore change `clipboard` after `vbe_` exists and the
    // next call sees the new value.
    ide::VbeOptions Options() {
        return {.makeDocument = [this](std::u16string_view progId, ide::Window& window)
                    -> platform::Result<std::shared_ptr<ide::ToolDocument>> {
                    // Recorded before the failure check below, so a refused name is listed as
                    // well.
                    madeFor.push_back(platform::Utf16ToUtf8(progId));
                    // The window already has its handle when the maker runs, which lets a test
                    // compare this parent with the window it gets back.
                    parent = window.hWnd();
                    // This one name stands for a class that cannot be made; other names get a
                    // FakeDocument.
                    if (progId == u"Missing.Document")
                        return platform::Error{429, "ActiveX component can't create object"};
                    return std::shared_ptr<ide::ToolDocument>(std::make_shared<FakeDocument>());
                },
                .clipboardPicture = [this] { return clipboard; }};
    }

    std::vector<std::string> madeFor;
    platform::HWND parent = nullptr;
    std::optional<ide::Face> clipboard;
    // Must stay the last member. Its callables write to the fields above, so those have to be
    // constructed before it and destroyed after it.
    ide::Vbe vbe_{Options()};
};

// Well-formed position identifier: braces around 8-4-4-4-12 hexadecimal digits in mixed case,
// which CreateToolWindow accepts.
constexpr std::u16string_view kPosition = u"{ADFFC8D0-EBE5-11cf-A497-00A0C911E8B9}";

TEST_F(EnvironmentTest, StandardBarsByIndexAndName) {
    // Indexes count from 1. Item gives a Result, so the first `*` takes the value out of it and a
    // second one, where used, follows the pointer.
    ide::CommandBar* standard = *vbe_.CommandBars().Item(2);
    EXPECT_EQ(standard->Name(), u"Standard");
    // Lookup by name ignores case, and both ways of asking must give the same bar object, not an
    // equal copy.
    EXPECT_EQ(*vbe_.CommandBars().Item(u"file"), *vbe_.CommandBars().Item(6));
    EXPECT_EQ(vbe_.CommandBars().Item(u"Nothing").error().code, 9);
    // Zero is out of range because the first bar is number 1.
    EXPECT_EQ(vbe_.CommandBars().Item(0).error().code, 9);
    ide::CommandBar* file = *vbe_.CommandBars().Item(u"File");
    EXPECT_EQ((*file->Controls().Item(1))->Caption(), u"&New Project");
}

TEST_F(EnvironmentTest, ButtonsGoBeforeTheGivenPosition) {
    ide::CommandBar& bar = **vbe_.CommandBars().Item(2);
    // Taken before the insertion; the positions below are all relative to this old count.
    const int32_t n = bar.Controls().Count();
    auto last = *bar.Controls().Item(n);
    // Passing n as the position puts the button in front of the control that was last. With n = 3
    // the new button becomes number 3, the old last one number 4, and the count 4.
    auto button = bar.Controls().Add(ide::ControlType::Button, 1, u"", n, true);
    ASSERT_TRUE(button.ok());
    EXPECT_EQ(bar.Controls().Count(), n + 1);
    EXPECT_EQ(*bar.Controls().Item(n), *button);
    EXPECT_EQ(*bar.Controls().Item(n + 1), last);
    EXPECT_TRUE((*button)->Temporary());

    // Valid positions run from 1 to the current count plus one. The count is now n + 1, so 0 and n
    // + 3 are refused while n + 2 is still allowed.
    EXPECT_EQ(bar.Controls().Add(ide::ControlType::Button, 1, u"", 0).error().code, 5);
    EXPECT_EQ(bar.Controls().Add(ide::ControlType::Button, 1, u"", n + 3).error().code, 5);
    EXPECT_EQ(bar.Controls().Add(static_cast<ide::ControlType>(4)).error().code, 5);
    // The refused calls added nothing, so n + 2 is still exactly one past the last control.
    EXPECT_TRUE(bar.Controls().Add(ide::ControlType::Button, 1, u"", n + 2).ok());  // at the end
}

TEST_F(EnvironmentTest, DeletedButtonsLeaveTheBarAndRefuseFurtherCalls) {
    ide::CommandBar& bar = **vbe_.CommandBars().Item(2);
    const int32_t n = bar.Controls().Count();
    auto button = *bar.Controls().Add(ide::ControlType::Button);
    ASSERT_TRUE(button->Delete().ok());
    EXPECT_EQ(bar.Controls().Count(), n);
    // The button object outlives its place on the bar: it can still be asked for its parent, which
    // is now null, while the calls that would change or click it fail with 5.
    EXPECT_EQ(button->Parent(), nullptr);
    EXPECT_EQ(button->Delete().error().code, 5);
    EXPECT_EQ(button->SetCaption(u"x").error().code, 5);
    EXPECT_EQ(button->Click().error().code, 5);
}

TEST_F(EnvironmentTest, PasteFaceTakesTheClipboardsPicture) {
    auto button = *(*vbe_.CommandBars().Item(2))->Controls().Add(ide::ControlType::Button);
    // The fixture's clipboard is still empty here, so the reader returns nullopt and the paste is
    // refused.
    auto none = button->PasteFace();
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().code, 5);
    // Two pixels for a face 2 wide and 1 high: the number of pixels has to match width times
    // height.
    clipboard = ide::Face{2, 1, {0xFF0000, 0x00FF00}};
    ASSERT_TRUE(button->PasteFace().ok());
    EXPECT_EQ(button->FaceImage(), *clipboard);
}

// Counts clicks and asks the environment to skip its own action.
class ClickCounter : public ide::CommandBarEventsObserver {
  public:
    // Sets both output flags on every click and reports success, so the count is the only thing a
    // test has to look at.
    platform::Status Click(ide::CommandBarControl&, bool& handled, bool& cancelDefault) override {
        ++clicks;
        handled = cancelDefault = true;
        return {};
    }
    int clicks = 0;
};

TEST_F(EnvironmentTest, ClicksReachTheButtonsListenersWhileItIsEnabled) {
    ide::CommandBar& bar = **vbe_.CommandBars().Item(2);
    auto mine = *bar.Controls().Add(ide::ControlType::Button);
    auto other = *bar.Controls().Add(ide::ControlType::Button);
    // Subscribed by reference, so it is declared before the subscription and outlives it.
    ClickCounter counter;
    auto subscription = vbe_.Events().CommandBarEvents(*mine).Subscribe(counter);
    // The subscription is tied to `mine`; a click on another button of the same bar must not be
    // counted.
    ASSERT_TRUE(other->Click().ok());
    ASSERT_TRUE(mine->Click().ok());
    EXPECT_EQ(counter.clicks, 1);
    ASSERT_TRUE(mine->SetEnabled(false).ok());
    // Clicking a disabled button is not an error: the call succeeds, but no listener hears it and
    // the count stays at 1.
    ASSERT_TRUE(mine->Click().ok());
    EXPECT_EQ(counter.clicks, 1);
    // Ends the subscription. The button is then enabled again so that the last click would be
    // counted if the listener were still attached.
    subscription.Reset();
    ASSERT_TRUE(mine->SetEnabled(true).ok());
    ASSERT_TRUE(mine->Click().ok());
    EXPECT_EQ(counter.clicks, 1);
}

TEST_F(EnvironmentTest, RunningDisablesTheFirstControlOfTheFileMenu) {
    // The same control that StartRunning disables, held across the calls to see its state change
    // and come back.
    auto first = *(*vbe_.CommandBars().Item(u"File"))->Controls().Item(1);
    EXPECT_FALSE(vbe_.Running());
    vbe_.StartRunning();
    EXPECT_TRUE(vbe_.Running());
    EXPECT_FALSE(first->Enabled());
    vbe_.StopRunning();
    EXPECT_TRUE(first->Enabled());
}

TEST_F(EnvironmentTest, ToolWindowsHostTheirDocumentHidden) {
    ide::AddIn& addIn = **vbe_.Addins().Add(u"CueScope.Connect", u"CueScope");
    std::shared_ptr<ide::ToolDocument> document;
    auto window =
        vbe_.Windows().CreateToolWindow(addIn, u"Some.Document", u"Caption", kPosition, document);
    ASSERT_TRUE(window.ok()) << window.error().message;
    // The maker ran once, with the programmatic name passed through unchanged.
    EXPECT_EQ(madeFor, std::vector<std::string>{"Some.Document"});
    EXPECT_EQ(parent, (*window)->hWnd());
    EXPECT_EQ(document, (*window)->Document());
    EXPECT_EQ((*window)->Type(), ide::WindowType::ToolWindow);
    EXPECT_EQ((*window)->Caption(), u"Caption");
    EXPECT_FALSE((*window)->Visible());
    (*window)->SetVisible(true);
    EXPECT_TRUE((*window)->Visible());
    EXPECT_EQ(platform::GetParent((*window)->hWnd()), vbe_.MainWindow());

    (*window)->SetSize(3000, 4500);
    // The cast holds because the fixture's maker creates nothing but FakeDocument. One entry shows
    // that a single SetSize tells the document once, with the twips unconverted.
    EXPECT_EQ(static_cast<FakeDocument&>(*document).sizes,
              (std::vector<std::pair<int32_t, int32_t>>{{3000, 4500}}));
    EXPECT_EQ(vbe_.Windows().Count(), 1);
    // The local `window` still shares ownership, so the object survives leaving the list and can
    // be asked whether it is visible.
    vbe_.Windows().Remove(**window);
    EXPECT_EQ(vbe_.Windows().Count(), 0);
    EXPECT_FALSE((*window)->Visible());
}

TEST_F(EnvironmentTest, ToolWindowFailuresCreateNothing) {
    ide::AddIn& addIn = **vbe_.Addins().Add(u"CueScope.Connect", u"");
    std::shared_ptr<ide::ToolDocument> document;
    // Here the maker itself fails, after the window object was built. That window was never listed
    // and goes away with the call.
    auto missing =
        vbe_.Windows().CreateToolWindow(addIn, u"Missing.Document", u"", kPosition, document);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, 429);
    // Refused on its shape before the maker is asked: the text has 12 characters where 38 are
    // needed.
    EXPECT_EQ(vbe_.Windows()
                  .CreateToolWindow(addIn, u"Some.Document", u"", u"{not-a-guid}", document)
                  .error()
                  .code,
              5);
    EXPECT_EQ(vbe_.Windows().CreateToolWindow(addIn, u"", u"", kPosition, document).error().code,
              5);
    EXPECT_EQ(vbe_.Windows().Count(), 0);
    // The output argument is written only on success, so three failures leave it null.
    EXPECT_EQ(document, nullptr);

    // An environment without a document maker cannot make any document and answers 429. The add-in
    // of the other environment will do here, since CreateToolWindow does not use it.
    ide::Vbe bare{{}};
    EXPECT_EQ(bare.Windows()
                  .CreateToolWindow(addIn, u"Some.Document", u"", kPosition, document)
                  .error()
                  .code,
              429);
}

TEST_F(EnvironmentTest, AddinsByIndexAndProgrammaticName) {
    ASSERT_TRUE(vbe_.Addins().Add(u"First.Connect", u"one").ok());
    ide::AddIn* raz = *vbe_.Addins().Add(u"RazOzoda.Connect", u"two");
    raz->SetConnect(true);
    EXPECT_EQ(*vbe_.Addins().Item(u"razozoda.connect"), raz);
    // Reached by index, this is the object that SetConnect changed above, so the connected state
    // shows here too.
    EXPECT_TRUE((*vbe_.Addins().Item(2))->Connect());
    EXPECT_EQ((*vbe_.Addins().Item(1))->ProgId(), u"First.Connect");
    EXPECT_EQ(vbe_.Addins().Item(u"Other.Connect").error().code, 9);
    EXPECT_EQ(vbe_.Addins().Item(3).error().code, 9);
    // Replaces the second entry and destroys the old AddIn, so `raz` must not be used from here
    // on. The count stays 2, and the new entry starts unconnected.
    ide::AddIn* again = *vbe_.Addins().Add(u"RazOzoda.Connect", u"three");
    EXPECT_EQ(vbe_.Addins().Count(), 2);
    EXPECT_FALSE(again->Connect());
}

// Writes the component and project events as "selected Form1".
class ComponentRecorder : public ide::VBComponentsEventsObserver,
                          public ide::VBProjectsEventsObserver {
  public:
    platform::Status ItemAdded(ide::VBComponent& c) override { return Note("added ", c.Name()); }
    platform::Status ItemRemoved(ide::VBComponent& c) override {
        return Note("removed ", c.Name());
    }
    platform::Status ItemSelected(ide::VBComponent& c) override {
        return Note("selected ", c.Name());
    }
    platform::Status ItemActivated(ide::VBComponent& c) override {
        return Note("activated ", c.Name());
    }
    platform::Status ItemAdded(ide::VBProject& p) override {
        return Note("project added ", p.Name());
    }
    platform::Status ItemActivated(ide::VBProject& p) override {
        return Note("project activated ", p.Name());
    }
    // By the time this is called the project already carries its new name, so the old one has to
    // come in as an argument.
    platform::Status ItemRenamed(ide::VBProject& p, std::u16string_view oldName) override {
        return Note("project renamed from ", oldName, p.Name());
    }
    platform::Status ItemRemoved(ide::VBProject& p) override {
        return Note("project removed ", p.Name());
    }
    // One list for both interfaces, which keeps the order between component and project events
    // visible.
    std::vector<std::string> log;

  private:
    // The text in `what` brings its own trailing space. With "project renamed from ", "Project2"
    // and "Ledger" the entry reads "project renamed from Project2 to Ledger"; an empty `to` leaves
    // the last part out.
    platform::Status Note(const char* what, std::u16string_view name, std::u16string_view to = {}) {
        log.push_back(what + platform::Utf16ToUtf8(name) +
                      (to.empty() ? "" : " to " + platform::Utf16ToUtf8(to)));
        return {};
    }
};

TEST_F(EnvironmentTest, SelectingAndActivatingComponentsOfTheProjectsListenedTo) {
    ComponentRecorder all, firstOnly;
    auto p1 = *vbe_.VBProjects().Add(u"Project1");
    auto p2 = *vbe_.VBProjects().Add(u"Project2");
    // Without an argument the subscription hears the components of every project; the next one
    // hears only those of Project1.
    auto a = vbe_.Events().VBComponentsEvents().Subscribe(all);
    auto b = vbe_.Events().VBComponentsEvents(p1.get()).Subscribe(firstOnly);
    auto form = *p1->VBComponents().Add(ide::ComponentType::VBForm, u"Form1");
    auto module = *p2->VBComponents().Add(ide::ComponentType::StdModule, u"Module1");
    ASSERT_TRUE(module->Select().ok());
    EXPECT_EQ(vbe_.SelectedVBComponent(), module.get());
    // Selecting a component also makes its project the active one.
    EXPECT_EQ(vbe_.ActiveVBProject(), p2.get());
    // Activating selects first: the log below shows "selected Form1" before "activated Form1".
    ASSERT_TRUE(form->Activate().ok());
    EXPECT_EQ(vbe_.SelectedVBComponent(), form.get());
    EXPECT_EQ(vbe_.ActiveVBProject(), p1.get());
    ASSERT_TRUE(p1->VBComponents().Remove(*form).ok());
    // Removing the selected component must leave null, not a pointer to something no longer in the
    // project.
    EXPECT_EQ(vbe_.SelectedVBComponent(), nullptr);
    EXPECT_EQ(all.log,
              (std::vector<std::string>{"added Form1", "added Module1", "selected Module1",
                                        "selected Form1", "activated Form1", "removed Form1"}));
    // Module1 belongs to Project2, so none of its events appear here.
    EXPECT_EQ(firstOnly.log, (std::vector<std::string>{"added Form1", "selected Form1",
                                                       "activated Form1", "removed Form1"}));
    EXPECT_EQ(module->Designer(), nullptr);
    // Component names are unique within one project, ignoring case. Project1 may take "module1"
    // although Project2 has "Module1", but "MODULE1" in Project2 clashes.
    EXPECT_EQ(p1->VBComponents().Add(ide::ComponentType::StdModule, u"module1").ok(), true);
    EXPECT_EQ(p2->VBComponents().Add(ide::ComponentType::StdModule, u"MODULE1").error().code, 5);
}

TEST_F(EnvironmentTest, RemovingAProjectClearsItsSelectionAndRaisesTheProjectEvent) {
    ComponentRecorder projects;
    auto subscription = vbe_.Events().VBProjectsEvents().Subscribe(projects);
    auto p1 = *vbe_.VBProjects().Add(u"Project1");
    auto p2 = *vbe_.VBProjects().Add(u"Project2");
    auto form = *p2->VBComponents().Add(ide::ComponentType::VBForm, u"Form1");
    auto button = *form->Designer()->AddControl(u"VB.CommandButton", u"Command1");
    ASSERT_TRUE(form->Activate().ok());
    ASSERT_TRUE(form->Designer()->ClickControl(*button).ok());
    ASSERT_TRUE(vbe_.VBProjects().Remove(*p2).ok());
    // Removal also clears the selection inside the form's designer, seen through the control that
    // was clicked.
    EXPECT_FALSE(button->InSelection());
    EXPECT_EQ(vbe_.SelectedVBComponent(), nullptr);
    // The active project falls back to the one that remains.
    EXPECT_EQ(vbe_.ActiveVBProject(), p1.get());
    EXPECT_EQ(vbe_.VBProjects().Count(), 1);
    EXPECT_EQ(projects.log,
              (std::vector<std::string>{"project added Project1", "project added Project2",
                                        "project removed Project2"}));
    // The local pointer keeps the removed project alive, so removing it again is a plain error 5.
    EXPECT_EQ(vbe_.VBProjects().Remove(*p2).error().code, 5);
}

TEST_F(EnvironmentTest, SelectingInAnotherProjectActivatesItAndProjectsRename) {
    ComponentRecorder projects;
    auto p1 = *vbe_.VBProjects().Add(u"Project1");
    auto form = *p1->VBComponents().Add(ide::ComponentType::VBForm, u"Form1");
    auto p2 = *vbe_.VBProjects().Add(u"Project2");
    // Subscribed after both projects were added, so the log starts without "project added"
    // entries.
    auto subscription = vbe_.Events().VBProjectsEvents().Subscribe(projects);
    ASSERT_TRUE(form->Select().ok());
    // Project1 is already active after the Select, so this raises no second "project activated".
    ASSERT_TRUE(form->Activate().ok());
    ASSERT_TRUE(p2->SetName(u"Ledger").ok());
    // An empty name is refused and raises no rename event, which is why the log ends with Ledger.
    EXPECT_EQ(p2->SetName(u"").error().code, 5);
    EXPECT_EQ(projects.log, (std::vector<std::string>{"project activated Project1",
                                                      "project renamed from Project2 to Ledger"}));
}

TEST_F(EnvironmentTest, TheMainWindowKeepsSystemKeyDowns) {
    EXPECT_EQ(vbe_.DisplayModel(), ide::kDisplayModelMultipleDocument);
    // Posting only queues the message; it reaches the window procedure when the queue is pumped
    // below. Of its two parameters only the key code is kept.
    ASSERT_TRUE(platform::PostMessage(vbe_.MainWindow(), platform::WM_SYSKEYDOWN, 'F', 0x20000000));
    platform::PumpWaitingMessages();
    EXPECT_EQ(vbe_.MenuKeys(), std::vector<uint32_t>{'F'});
}

}  // namespace
