// The screen-mode control on a form: a supported mode switches and is
// recorded, an unsupported or unreadable one gives the one error box, a mode
// that needs a restart asks before it restarts, Value applies each time it
// is set true, persistence (a control saved pressed applies as it loads),
// key presses, its size and picture, and the hosting contract.
#include <gtest/gtest.h>

#include <vector>

#include "host/conformance/conformance.h"
#include "host/events.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/restart.h"
#include "runtime/tests/golden.h"
#include "runtime/tests/placed_control.h"

namespace {

using namespace platform;
using host::Variant;

// The line break is a lone carriage return, and the comparison is exact, so a line feed in its
// place would fail.
constexpr const char16_t* kUnsupported = u"Display Settings Error\rMode is not supported !";

// Member order matters here. The recorded mode is taken up before the control is made, because the
// control reads the screen's size as it is constructed, and the responder follows the two vectors
// it uses. Destruction runs the other way, so the control goes while its boxes are still answered.
class ScreenModeTest : public ::testing::Test {
  protected:
    ScreenModeTest()
        : boxes_([this](const MessageBoxRequest& r) {
              seen_.push_back(r);
              // With no answer queued, the box gets the default button its flags name, so a test
              // queues answers only where the choice matters.
              if (answers_.empty()) return MessageBoxDefaultButton(r.flags);
              // Answers are used up from the front, one for each box.
              int answer = answers_.front();
              answers_.erase(answers_.begin());
              return answer;
          }) {}
    // Flags of 0 with no mode return the display to the recorded mode, so a switch made by one
    // test does not stay in the process.
    ~ScreenModeTest() override { ChangeDisplaySettingsA(nullptr, 0); }

    host::IDispatch* control() { return placed_.object(); }
    // A failed ASSERT leaves only this helper; the test that called it goes on and is marked as
    // failed.
    void Put(const char16_t* name, Variant value) {
        ASSERT_TRUE(host::PutProperty(control(), name, std::move(value)))
            << platform::Utf16ToUtf8(name);
    }
    // Value goes last because it makes the click, which reads both texts. Setting it earlier would
    // apply the sizes from before.
    void Apply(const char16_t* width, const char16_t* height) {
        Put(u"Screen_Width", Variant(width));
        Put(u"Screen_Height", Variant(height));
        Put(u"Value", Variant(true));
    }
    // Replaces the list of modes the display offers. Entries are width x height x depth, and the
    // test below uses a trailing "!" for a mode that needs a restart.
    static void OfferModes(const char* modes) {
        ASSERT_TRUE(Registry::SetValue(Hive::LocalMachine, "Hardware\\Display", "Modes", modes));
    }
    static std::pair<uint32_t, uint32_t> Size(const DisplayMode& m) { return {m.width, m.height}; }

    // The mode in use belongs to the process: each test starts, before its
    // control is made, from the recorded mode of its own fresh root.
    const bool fromRecordedMode_ = ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL;
    std::vector<MessageBoxRequest> seen_;
    std::vector<int> answers_;
    ScopedMessageBoxResponder boxes_;
    runtimetest::PlacedControl placed_{"lib/ScreenMode.ocx", u"ScreenModeLib.ScreenMode",
                                       u"ScreenMode1"};
};

// Follows one successful switch through the mode in use, the recorded mode and the registry value
// behind it, then does it again with fractions.
TEST_F(ScreenModeTest, ASupportedModeSwitchesAndIsRecordedWithoutAMessage) {
    EXPECT_EQ(host::GetProperty(control(), u"Screen_Width")->Str(), u"1024")
        << "a new control holds the screen's size";
    EXPECT_EQ(host::GetProperty(control(), u"Screen_Height")->Str(), u"768");
    Apply(u"800", u"600");
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(Size(CurrentDisplayMode()), std::pair(800u, 600u));
    EXPECT_EQ(Size(RecordedDisplayMode()), std::pair(800u, 600u));
    // The registry holds the width as text, hence the comparison with "800" and not a number.
    EXPECT_EQ(*Registry::QueryValue(Hive::LocalMachine,
                                    "System\\CurrentControlSet\\Control\\Display", "PelsWidth"),
              "800");
    EXPECT_FALSE(host::GetProperty(control(), u"Value")->Bool()) << "the button springs back";
    // A control made now sees the new screen.
    runtimetest::PlacedControl next("lib/ScreenMode.ocx", u"ScreenModeLib.ScreenMode",
                                    u"ScreenMode2");
    // The constructor divides the screen's twips by the twips per pixel, so the text shows the
    // switched width and not the 1024 of the start.
    EXPECT_EQ(host::GetProperty(next.object(), u"Screen_Width")->Str(), u"800");
    // Fractions round to the nearest whole number, halves to the even one.
    Apply(u"1279.5", u"1024.4");
    // 1279.5 lies halfway between 1279 and 1280 and goes to the even 1280; 1024.4 goes down to
    // 1024.
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(Size(CurrentDisplayMode()), std::pair(1280u, 1024u));
}

// Texts and not numbers, so that empty and unreadable input can be cases too.
struct BadMode {
    const char16_t* width;
    const char16_t* height;
};

void PrintTo(const BadMode& m, std::ostream* os) {
    *os << platform::Utf16ToUtf8(m.width) << " x " << platform::Utf16ToUtf8(m.height);
}

class UnsupportedModeTest : public ScreenModeTest, public ::testing::WithParamInterface<BadMode> {};

// Each case must stop at the first switch: one box shows that no restart question came before it,
// and the missing registry key that nothing was recorded.
TEST_P(UnsupportedModeTest, GivesOneErrorBoxAndChangesNothing) {
    Apply(GetParam().width, GetParam().height);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].text, kUnsupported);
    EXPECT_EQ(seen_[0].caption, u"Error");
    EXPECT_EQ(seen_[0].flags, MB_OK | MB_SYSTEMMODAL);
    EXPECT_EQ(Size(CurrentDisplayMode()), std::pair(1024u, 768u));
    EXPECT_FALSE(
        Registry::KeyExists(Hive::LocalMachine, "System\\CurrentControlSet\\Control\\Display"));
}

// An empty text and "wide" both count as 0, giving 0 x 0 and 0 x 600. 99999999999 is a number but
// exceeds 4294967295, the largest 32-bit width. 123 x 45 is well formed, just not offered.
INSTANTIATE_TEST_SUITE_P(Modes, UnsupportedModeTest,
                         ::testing::Values(BadMode{u"123", u"45"}, BadMode{u"", u""},
                                           BadMode{u"wide", u"600"}, BadMode{u"800", u"-600"},
                                           BadMode{u"99999999999", u"600"}));

// Runs the same request twice, answered No and then Yes. Until a restart both the mode in use and
// the recorded one stay at 1024 x 768.
TEST_F(ScreenModeTest, AModeThatNeedsARestartAsksFirst) {
    OfferModes("800x600x32 1024x768x32 1600x1200x32!");
    answers_ = {IDNO};
    Apply(u"1600", u"1200");
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].text, u"You've to reboot");
    EXPECT_EQ(seen_[0].caption, u"Info");
    EXPECT_EQ(seen_[0].flags, MB_YESNO | MB_SYSTEMMODAL);
    EXPECT_FALSE(RecordedRestartRequests()) << "No asked for a restart";
    EXPECT_EQ(Size(CurrentDisplayMode()), std::pair(1024u, 768u));
    EXPECT_EQ(Size(RecordedDisplayMode()), std::pair(1024u, 768u));

    answers_ = {IDYES};
    // The texts still hold 1600 and 1200, so setting Value alone repeats the request.
    Put(u"Value", Variant(true));
    ASSERT_EQ(seen_.size(), 2u);
    auto asked = RecordedRestartRequests();
    // There is no record at all until the first request, so this check must come before the fields
    // are read.
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->lastFlags, EWX_REBOOT);
    EXPECT_EQ(asked->count, 1u);
}

TEST_F(ScreenModeTest, ValueTrueTwiceAppliesTwice) {
    Apply(u"321", u"123");
    // The button has sprung back after the first click, so a second true is a new click. 321 x 123
    // is not offered, which makes each click visible as one box.
    Put(u"Value", Variant(true));
    EXPECT_EQ(seen_.size(), 2u);
    Put(u"Value", Variant(false));
    EXPECT_EQ(seen_.size(), 2u) << "false applies nothing";
}

// Saves an unpressed control, loads an empty bag, then turns the saved bag into a pressed one and
// loads that into a second control.
TEST_F(ScreenModeTest, PersistsInOrderAndAppliesWhenLoadedPressed) {
    Put(u"Screen_Width", Variant(u"800"));
    Put(u"Screen_Height", Variant(u"600"));
    auto bag = host::MakeObject<host::PropertyBag>();
    ASSERT_TRUE(placed_.hosted().Save(bag.get()).ok());
    host::Result<std::string> saved = bag->ToText();
    ASSERT_TRUE(saved);
    const std::string& text = *saved;
    size_t width = text.find("Screen_Width"), height = text.find("Screen_Height"),
           value = text.find("Value");
    EXPECT_EQ(text.find("Enabled"), std::string::npos) << "the default is not written";
    ASSERT_NE(value, std::string::npos) << "false differs from the integer default: " << text;
    EXPECT_TRUE(width < height && height < value) << text;

    // Loaded with nothing saved, the texts are empty.
    auto empty = host::MakeObject<host::PropertyBag>();
    ASSERT_TRUE(placed_.hosted().Load(empty.get()).ok());
    EXPECT_EQ(host::GetProperty(control(), u"Screen_Width")->Str(), u"");
    // The missing Value loads as 0, so no click happens; a click on the two empty texts would have
    // shown the error box.
    EXPECT_TRUE(seen_.empty());

    // Overwrites the saved false, so the load sets both texts and then presses the button.
    ASSERT_EQ(bag->Write(u"Value", Variant(true)), host::S_OK);
    runtimetest::PlacedControl loaded("lib/ScreenMode.ocx", u"ScreenModeLib.ScreenMode",
                                      u"ScreenMode2");
    ASSERT_TRUE(loaded.hosted().Load(bag.get()).ok());
    EXPECT_TRUE(seen_.empty());
    // Checks the recorded mode and not just the one in use, so the load must have gone through
    // both switches.
    EXPECT_EQ(Size(RecordedDisplayMode()), std::pair(800u, 600u));
}

TEST_F(ScreenModeTest, KeyPressSizeAndPicture) {
    const host::CoClassInfo* cls =
        host::ComPtr<host::IDispatch>(control()).As<host::IProvideClassInfo>()->GetClassInfo();
    auto sink = host::MakeObject<host::EventSink>(*cls->defaultSource);
    std::vector<int16_t> keys;
    sink->On(u"KeyPress", [&](std::span<Variant> args) {
        keys.push_back(args[0].Deref().I2());
        // Writes through the reference to show that a sink can change the key; the key was copied
        // on the line before, so the list still holds 'q'.
        EXPECT_TRUE(args[0].AssignThrough(Variant(int16_t{0})));
    });
    ASSERT_TRUE(host::Advise(control(), cls->defaultSource->iid, sink->Unknown()));
    placed_.hosted().OnChar(u'q');
    EXPECT_EQ(keys, std::vector<int16_t>{'q'});

    // Asks for another size on purpose. Resize puts back the picture's: 32 pixels at 15 twips each
    // make 480.
    placed_.hosted().Move(120, 120, 5000, 3000);
    EXPECT_EQ(placed_.hosted().Width(), 480) << "the picture's 32 pixels";
    EXPECT_EQ(placed_.hosted().Height(), 480);
    ASSERT_TRUE(host::PutProperty(control(), u"Enabled", Variant(false)));
    EXPECT_FALSE(host::GetProperty(control(), u"Enabled")->Bool());
    EXPECT_TRUE(host::CallMethod(control(), u"Refresh"));
    runtime::Form& form = placed_.form();
    // In twips: 1200 x 900 is 80 x 60 pixels. A golden picture depends on this size, on the
    // missing border and on design mode, so all three are set before the form is shown.
    form.SetClientSize(1200, 900);
    form.SetBorderStyle(0);
    form.SetUserMode(false);
    form.Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(form.Picture(), "design_time"));
}

// Gives the conformance suite a way to make the control fire KeyPress, by sending a character
// through its input interface.
void RaiseKeyPress(host::IDispatch* object) {
    host::ComPtr<host::IDispatch>(object).As<runtime::IControlInput>()->OnChar(u'x');
}

// Writes the class id and member ids out again rather than taking them from the control's source,
// so a changed id there no longer agrees with this table. Value appears with its id but not among
// the sample values; putting it true would click the button.
host::conformance::ComponentCase ScreenModeCase() {
    return {"ScreenMode",
            "lib/ScreenMode.ocx",
            u"ScreenModeLib.ScreenMode",
            host::Guid("{5a7dd984-8a42-41ad-a09e-dca128a50144}"),
            {{u"Enabled", static_cast<host::DISPID>(0x68030003u)},
             {u"Refresh", static_cast<host::DISPID>(0x60030004u)},
             {u"Screen_Width", static_cast<host::DISPID>(0x68030002u)},
             {u"Screen_Height", static_cast<host::DISPID>(0x68030001u)},
             {u"Value", static_cast<host::DISPID>(0x68030000u)}},
            {{u"Enabled", Variant(false)},
             {u"Screen_Width", Variant(u"800")},
             {u"Screen_Height", Variant(u"600")}},
            {u"KeyPress"},
            RaiseKeyPress};
}

using host::conformance::Conformance;
INSTANTIATE_TEST_SUITE_P(ScreenMode, Conformance, ::testing::Values(ScreenModeCase()),
                         host::conformance::CaseName);

}  // namespace
