// Designers: controls placed and taken off, the selection a person's clicks
// make, and the events each change raises to the listeners it concerns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ide/vbe.h"
#include "platform/text.h"

namespace {

// Index is -1 outside an array, so a single control gives "Command1" and an element "Text1(0)".
// The logs and the order checks both compare this form.
std::string Name(const ide::VBControl& control) {
    std::string name = platform::Utf16ToUtf8(control.Name());
    if (control.Index() >= 0) name += "(" + std::to_string(control.Index()) + ")";
    return name;
}

// Writes every selection and control event as "+sel Text1(0)", "-ctl Frame1".
class Recorder : public ide::SelectedVBControlsEventsObserver {
  public:
    platform::Status ItemAdded(ide::VBControl& c) override { return Note("+sel ", c); }
    platform::Status ItemRemoved(ide::VBControl& c) override { return Note("-sel ", c); }

    std::vector<std::string> log;
    std::optional<platform::Error> fail;  // answered by every handler when set

  private:
    // Logs before it answers, so a listener set to fail still shows that it was called.
    platform::Status Note(const char* what, ide::VBControl& c) {
        log.push_back(what + Name(c));
        if (fail) return *fail;
        return {};
    }
};

// The controls' own events, kept apart from the selection's.
class ControlRecorder : public ide::VBControlsEventsObserver {
  public:
    platform::Status ItemAdded(ide::VBControl& c) override {
        log.push_back("+ctl " + Name(c));
        return {};
    }
    platform::Status ItemRemoved(ide::VBControl& c) override {
        log.push_back("-ctl " + Name(c));
        return {};
    }
    // The control already carries its new name and index here, so the old pair comes as arguments;
    // moving Text1(0) to index 5 logs "ren Text1/0 Text1(5)".
    platform::Status ItemRenamed(ide::VBControl& c, std::u16string_view oldName,
                                 int16_t oldIndex) override {
        log.push_back("ren " + platform::Utf16ToUtf8(oldName) + "/" + std::to_string(oldIndex) +
                      " " + Name(c));
        return {};
    }
    std::vector<std::string> log;
};

// A form with Command1, an array Text1(0..2), Frame1 holding Check1, and
// Text10; a second form with one button.
class DesignerTest : public ::testing::Test {
  protected:
    // The tests address controls by position: 1 is Command1, 2 to 4 are Text1(0) to Text1(2), 5 is
    // Frame1, 6 is Check1 and 7 is Text10. Adding or moving a control here shifts the numbers they
    // use.
    DesignerTest() {
        project_ = *vbe_.VBProjects().Add(u"Project1");
        form_ = *project_->VBComponents().Add(ide::ComponentType::VBForm, u"Form1");
        other_ = *project_->VBComponents().Add(ide::ComponentType::VBForm, u"Form2");
        Designer().AddControl(u"VB.CommandButton", u"Command1").value();
        for (int16_t i = 0; i < 3; ++i) Designer().AddControl(u"VB.TextBox", u"Text1", i).value();
        auto frame = *Designer().AddControl(u"VB.Frame", u"Frame1");
        Designer().AddControl(u"VB.TextBox", u"Text10").value();
        // Added after Text10 but placed before it, because a control inside a container follows
        // the container's contents.
        Designer().AddControl(u"VB.CheckBox", u"Check1", -1, frame.get()).value();
        // Names need to be unique only within one designer, so Form2 can have a Command1 too.
        other_->Designer()->AddControl(u"VB.CommandButton", u"Command1").value();
    }
    ide::Designer& Designer() { return *form_->Designer(); }
    // Counts from 1. The reference is good only while the designer holds the control, since the
    // shared pointer it came through is gone when the call returns.
    ide::VBControl& Control(int32_t index) { return **Designer().VBControls().Item(index); }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int32_t i = 1; i <= Designer().VBControls().Count(); ++i)
            names.push_back(Name(Control(i)));
        return names;
    }

    // Comes before the pointers so that it is destroyed after them; the project refers back to it.
    ide::Vbe vbe_{{}};
    std::shared_ptr<ide::VBProject> project_;
    std::shared_ptr<ide::VBComponent> form_, other_;
};

TEST_F(DesignerTest, ControlsKeepTheFileOrderWithContainersBeforeTheirContents) {
    EXPECT_EQ(Names(), (std::vector<std::string>{"Command1", "Text1(0)", "Text1(1)", "Text1(2)",
                                                 "Frame1", "Check1", "Text10"}));
    EXPECT_EQ(Control(6).Container(), &Control(5));
    EXPECT_EQ(Control(7).Container(), nullptr);
}

TEST_F(DesignerTest, ItemByNameFindsSingleControlsOnly) {
    // Found in spite of the small letter, and as a whole name: the Text1 elements do not get in
    // the way.
    EXPECT_EQ((*Designer().VBControls().Item(u"text10"))->Name(), u"Text10");
    // Three elements share this name, so the lookup is ambiguous (5), not a miss (9).
    auto array = Designer().VBControls().Item(u"Text1");
    ASSERT_FALSE(array.ok());
    EXPECT_EQ(array.error().code, 5);
    EXPECT_EQ(Designer().VBControls().Item(u"Label1").error().code, 9);
    EXPECT_EQ(Designer().VBControls().Item(8).error().code, 9);
}

// The first four calls break the naming rule: same name in another case, a used index, a single
// control beside an array, and an element beside a single control.
TEST_F(DesignerTest, NamesAreOneSingleControlOrOneArray) {
    EXPECT_EQ(Designer().AddControl(u"VB.Label", u"command1").error().code, 380);
    EXPECT_EQ(Designer().AddControl(u"VB.Label", u"Text1", 1).error().code, 380);
    EXPECT_EQ(Designer().AddControl(u"VB.Label", u"Text1").error().code, 380);
    EXPECT_EQ(Designer().AddControl(u"VB.Label", u"Command1", 0).error().code, 380);
    EXPECT_EQ(Designer().AddControl(u"VB.Label", u"").error().code, 5);
    EXPECT_EQ(
        Designer()
            .AddControl(u"VB.Label", u"Label1", -1, &**other_->Designer()->VBControls().Item(1))
            .error()
            .code,
        5);
    // An array's indexes may have gaps: 0, 1 and 2 are followed by 7.
    EXPECT_TRUE(Designer().AddControl(u"VB.TextBox", u"Text1", 7).ok());
    // Seven controls from the fixture and the one just added, so none of the refused calls left
    // anything behind.
    EXPECT_EQ(Designer().VBControls().Count(), 8);
}

TEST_F(DesignerTest, PropertiesByNameWithNameAndIndexChecked) {
    // Position 3 is Text1(1), an array element, so its name and its index are both checked against
    // the other controls.
    ide::VBControl& text = Control(3);
    auto name = text.Properties().Item(u"name");
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(std::get<std::u16string>((*name)->Value()), u"Text1");
    EXPECT_EQ(std::get<int32_t>((*text.Properties().Item(u"Index"))->Value()), 1);
    EXPECT_EQ(text.Properties().Item(u"TabIndex").error().code, 9);

    // The control would become Command1(1) beside the single Command1, which the naming rule
    // forbids.
    EXPECT_EQ((*name)->SetValue(u"Command1").error().code, 380);  // in use
    EXPECT_EQ((*name)->SetValue(int32_t{3}).error().code, 380);   // not a text
    // Text1(2) exists already; the 40000 tried next is above the limit of 32767.
    EXPECT_EQ((*text.Properties().Item(u"Index"))->SetValue(int32_t{2}).error().code, 380);
    EXPECT_EQ((*text.Properties().Item(u"Index"))->SetValue(int32_t{40000}).error().code, 380);
    EXPECT_EQ(Name(text), "Text1(1)");
}

TEST_F(DesignerTest, RenamingRaisesTheControlsEvent) {
    // The listener is declared before the subscription because locals are destroyed in reverse
    // order; it must still exist when the subscription goes.
    ControlRecorder controls;
    auto subscription = vbe_.Events().VBControlsEvents().Subscribe(controls);
    ASSERT_TRUE((*Control(1).Properties().Item(u"Name"))->SetValue(u"cmdOk").ok());
    // An index is part of what identifies a control, so changing it alone raises the rename event
    // too, with the name the same on both sides.
    ASSERT_TRUE((*Control(2).Properties().Item(u"Index"))->SetValue(int32_t{5}).ok());
    EXPECT_EQ(controls.log,
              (std::vector<std::string>{"ren Command1/-1 cmdOk", "ren Text1/0 Text1(5)"}));
}

struct SelectionCase {
    const char* name;
    std::vector<int32_t> clicks;  // control numbers clicked in turn; 0 clicks the empty surface
    std::vector<std::string> events;
    int32_t selectedAfter;
    friend void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }
};

class SelectionTest : public DesignerTest, public ::testing::WithParamInterface<SelectionCase> {};

// When a click moves the selection, the old control's removal is raised before the new one's
// arrival: clicks on 1 and 3 log "-sel Command1" ahead of "+sel Text1(1)".
TEST_P(SelectionTest, ClicksRaiseTheSelectionEvents) {
    Recorder recorder;
    auto subscription = vbe_.Events().SelectedVBControlsEvents().Subscribe(recorder);
    for (int32_t click : GetParam().clicks) {
        // The control is looked up by position at each click; selecting does not change the
        // collection order, so the numbers hold for the whole run.
        auto status =
            click == 0 ? Designer().ClearSelection() : Designer().ClickControl(Control(click));
        ASSERT_TRUE(status.ok());
    }
    EXPECT_EQ(recorder.log, GetParam().events);
    EXPECT_EQ(Designer().SelectedVBControls().Count(), GetParam().selectedAfter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Clicks, SelectionTest, ::testing::Values(
    SelectionCase{"One", {1}, {"+sel Command1"}, 1},
    SelectionCase{"AnotherTakesItsPlace", {1, 3}, {"+sel Command1", "-sel Command1", "+sel Text1(1)"}, 1},
    SelectionCase{"TheSameTwiceIsOneEvent", {2, 2}, {"+sel Text1(0)"}, 1},
    SelectionCase{"TheEmptySurfaceClears", {6, 0}, {"+sel Check1", "-sel Check1"}, 0},
    SelectionCase{"ClearingNothingRaisesNothing", {0}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(DesignerTest, InSelectionAddsAndTakesOutOneByOne) {
    Recorder recorder;
    auto subscription =
        vbe_.Events().SelectedVBControlsEvents(project_.get(), &Designer()).Subscribe(recorder);
    ASSERT_TRUE(Control(1).SetInSelection(true).ok());
    ASSERT_TRUE(Control(7).SetInSelection(true).ok());
    // Repeats the line above on purpose: the control is already selected, so the log gains
    // nothing.
    ASSERT_TRUE(Control(7).SetInSelection(true).ok());
    ASSERT_TRUE(Control(1).SetInSelection(false).ok());
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"+sel Command1", "+sel Text10", "-sel Command1"}));
    ASSERT_EQ(Designer().SelectedVBControls().Count(), 1);
    // Text10 entered second and moves up to number 1 once Command1 has left.
    EXPECT_EQ(Name(**Designer().SelectedVBControls().Item(1)), "Text10");
    EXPECT_TRUE(Control(7).InSelection());
    EXPECT_FALSE(Control(1).InSelection());
}

// Both forms have a Command1, so the logged text cannot tell which form was clicked. The empty log
// of the listener on Form1 is what shows the filter at work.
TEST_F(DesignerTest, ListenersHearOnlyTheDesignerTheyChose) {
    Recorder mine, theirs, everyone;
    auto a = vbe_.Events().SelectedVBControlsEvents(project_.get(), &Designer()).Subscribe(mine);
    auto b = vbe_.Events()
                 .SelectedVBControlsEvents(project_.get(), other_->Designer())
                 .Subscribe(theirs);
    // Without arguments the subscription takes in the designers of both forms.
    auto c = vbe_.Events().SelectedVBControlsEvents().Subscribe(everyone);
    ASSERT_TRUE(other_->Designer()->ClickControl(**other_->Designer()->VBControls().Item(1)).ok());
    EXPECT_TRUE(mine.log.empty());
    EXPECT_EQ(theirs.log, std::vector<std::string>{"+sel Command1"});
    EXPECT_EQ(everyone.log, std::vector<std::string>{"+sel Command1"});
}

TEST_F(DesignerTest, RemovingAContainerTakesItsContentsOutOfTheSelectionFirst) {
    Recorder selection;
    ControlRecorder controls;
    auto a = vbe_.Events().SelectedVBControlsEvents().Subscribe(selection);
    auto b = vbe_.Events().VBControlsEvents(project_.get(), &Designer()).Subscribe(controls);
    ASSERT_TRUE(Designer().ClickControl(Control(6)).ok());  // Check1, inside Frame1
    // Drops the "+sel Check1" of the click, so that what follows comes from the removal alone.
    selection.log.clear();
    // Removes Frame1 and Check1 with it. Only Check1 was selected, so the selection reports one
    // control, while the controls' events name both, the inner one first.
    ASSERT_TRUE(Designer().RemoveControl(Control(5)).ok());
    EXPECT_EQ(selection.log, std::vector<std::string>{"-sel Check1"});
    EXPECT_EQ(controls.log, (std::vector<std::string>{"-ctl Check1", "-ctl Frame1"}));
    EXPECT_EQ(Designer().SelectedVBControls().Count(), 0);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"Command1", "Text1(0)", "Text1(1)", "Text1(2)", "Text10"}));
}

TEST_F(DesignerTest, AddingIntoAContainerGoesAfterItsLastControlAndIsHeard) {
    ControlRecorder controls;
    auto subscription = vbe_.Events().VBControlsEvents().Subscribe(controls);
    auto frame = *Designer().VBControls().Item(u"Frame1");
    // Option1 goes in after Check1, the frame's last control, at position 7; Text10 moves to 8.
    ASSERT_TRUE(Designer().AddControl(u"VB.OptionButton", u"Option1", -1, frame.get()).ok());
    EXPECT_EQ(controls.log, std::vector<std::string>{"+ctl Option1"});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Command1", "Text1(0)", "Text1(1)", "Text1(2)",
                                                 "Frame1", "Check1", "Option1", "Text10"}));
}

TEST_F(DesignerTest, AFailingListenerIsReportedAfterEveryListenerRan) {
    Recorder failing, next;
    failing.fail = platform::Error{91, "Object variable not set"};
    // The failing listener subscribes first, so if its error stopped the round, `next` would have
    // an empty log.
    auto a = vbe_.Events().SelectedVBControlsEvents().Subscribe(failing);
    auto b = vbe_.Events().SelectedVBControlsEvents().Subscribe(next);
    auto clicked = Designer().ClickControl(Control(1));
    ASSERT_FALSE(clicked.ok());
    // The listener's own error comes back from the click unchanged, although the control is
    // selected.
    EXPECT_EQ(clicked.error().code, 91);
    EXPECT_EQ(next.log, std::vector<std::string>{"+sel Command1"});
    EXPECT_TRUE(Control(1).InSelection());  // the change stands
}

// Leaves (and ends another listener's subscription) on its first event.
class Leaver : public ide::SelectedVBControlsEventsObserver {
  public:
    // Both subscriptions end while the event is still being delivered. `other` must be set before
    // the first event, as it is used without a check.
    platform::Status ItemAdded(ide::VBControl&) override {
        ++calls;
        own.Reset();
        other->Reset();
        return {};
    }
    ide::Subscription own;
    // Points at a subscription the test owns; it is ended here, not destroyed.
    ide::Subscription* other = nullptr;
    int calls = 0;
};

// Leaver is called first and ends both subscriptions, so `later` misses even the event under way.
// The second click would raise the calls to 2 if leaving had not taken effect.
TEST_F(DesignerTest, ListenersThatLeaveDuringAnEventAreNotCalledAgain) {
    Leaver leaver;
    Recorder later;
    leaver.own = vbe_.Events().SelectedVBControlsEvents().Subscribe(leaver);
    ide::Subscription laterSubscription = vbe_.Events().SelectedVBControlsEvents().Subscribe(later);
    // Can be set only now, since the other subscription has to exist first, and must be set before
    // the first click.
    leaver.other = &laterSubscription;
    ASSERT_TRUE(Designer().ClickControl(Control(1)).ok());
    ASSERT_TRUE(Designer().ClickControl(Control(2)).ok());
    EXPECT_EQ(leaver.calls, 1);
    EXPECT_TRUE(later.log.empty());
    EXPECT_FALSE(laterSubscription.Active());
}

// Uses no fixture because the environment has to die in the middle of the test, while the
// subscription declared outside the block lives on.
TEST(Subscription, OutlivesItsEnvironment) {
    Recorder recorder;
    ide::Subscription subscription;
    {
        ide::Vbe vbe{{}};
        subscription = vbe.Events().SelectedVBControlsEvents().Subscribe(recorder);
        EXPECT_TRUE(subscription.Active());
    }
    // The environment's end closes the subscription by itself, with no call from the listener's
    // side.
    EXPECT_FALSE(subscription.Active());
    // Ending it again must do nothing, and above all must not reach for the destroyed environment.
    subscription.Reset();
}

}  // namespace
