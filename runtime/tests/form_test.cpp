// Forms: the collection and control arrays, focus and tab order, input from
// code, the default and cancel buttons, the window and its timers, and golden
// pictures of whole forms.
#include <gtest/gtest.h>

#include "host/errors.h"
#include "host/events.h"
#include "platform/atomic_file.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "runtime/form_class.h"
#include "runtime/screen.h"
#include "runtime/tests/golden.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

// Apart from the About box case, each test here builds its own Form, feeds it input through the
// form's own methods and checks control state, logged events or the picture. Controls are placed
// in twips, but ClickAt and Mouse take pixels from the window's corner, so a point in the client
// area needs ClientOriginPixels added first. The FocusTest cases share a fixture whose handlers
// append to one string, which pins down the order of events as well as their number. Whole
// pictures are checked by MatchesGolden.
TEST(FormPictureTest, DemonstrationFormLayout) {
    Form f;
    BuildDemoForm(f);
    f.Show();
    EXPECT_EQ(f.Get<OptionButton>(u"Option1", 0)->Value(), true) << "selected by Load";
    // Twips to pixels at 15 twips per pixel, inside the frame's client area.
    EXPECT_EQ(f.Get<ListBox>(u"List1", 2)->PixelRect(), (platform::RECT{296, 104, 441, 264}));
    EXPECT_EQ(f.Get<OptionButton>(u"Option1", 1)->PixelRect(),
              (platform::RECT{472, 312, 585, 345}));
    platform::HBITMAP picture = f.Picture();
    EXPECT_EQ(platform::GetBitmapSize(picture), (platform::SIZE{636, 388}));
    EXPECT_TRUE(MatchesGolden(picture, "demo_form"));
    // A click at a point of the window finds the option button in the frame.
    platform::POINT origin = f.ClientOriginPixels();
    // Client point (480, 320) lies 8 pixels inside the left and top edges of Option1(1), whose
    // rectangle starts at (472, 312).
    ASSERT_TRUE(f.ClickAt(origin.x + 480, origin.y + 320));
    EXPECT_TRUE(f.Get<OptionButton>(u"Option1", 1)->Value());
    // Both buttons sit in one group, so selecting element 1 must clear element 0, which Load had
    // selected.
    EXPECT_FALSE(f.Get<OptionButton>(u"Option1", 0)->Value());
}

TEST(FormPictureTest, OneControlOfEachKindDrivenFromCode) {
    Form f(u"Form2");
    BuildSampleForm(f);
    DriveSampleForm(f);
    EXPECT_EQ(f.Get<TextBox>(u"txtName")->Text(), u"Lumidex");
    EXPECT_EQ(f.Get<ListBox>(u"lstItems")->ListIndex(), 2);
    EXPECT_EQ(f.Get<ComboBox>(u"cmbKind")->Text(), u"1 - Small Segmented");
    EXPECT_EQ(f.Get<CheckBox>(u"chkZeros")->Value(), 1);
    EXPECT_TRUE(f.Get<OptionButton>(u"optStyle", 1)->Value());
    EXPECT_EQ(f.Get<TextBox>(u"txtNotes")->Text(),
              u"First line\r\nSecond line of the notes, long enough to wrap around.");
    // 36 pixels at 15 twips each make 540 twips.
    EXPECT_EQ(f.Get<PictureBox>(u"picIcon")->Width(), 36 * 15) << "auto-sized to picture";
    EXPECT_TRUE(MatchesGolden(f.Picture(), "sample_form"));
    std::string path = platform::PlatformRoot() + "/form.png";
    ASSERT_TRUE(f.SaveAsPng(path).ok());
    // Reading the file back shows only that it is a PNG that loads; its pixels are not compared
    // here.
    EXPECT_TRUE(platform::LoadPng(path).ok());
}

TEST(FormTest, ControlArraysAndTheCollection) {
    Form f;
    // The second argument is the index in a control array. Leaving it out, or passing -1, makes a
    // single control.
    auto first = f.Add<CommandButton>(u"Command1", 0);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(f.Add<CommandButton>(u"Command1", 2).ok());
    ASSERT_TRUE(f.Add<Label>(u"Label1").ok());
    // Names match without regard to case, so "command1" with index 0 collides with the existing
    // Command1(0).
    EXPECT_EQ(f.Add<CommandButton>(u"command1", 0).error().number, host::kErrAlreadyLoaded);
    EXPECT_EQ(f.Add<CommandButton>(u"Command1").error().number, host::kErrInvalidCall)
        << "a single control cannot share an array's name";
    // The rule holds the other way too: the name of a single control cannot start an array.
    EXPECT_EQ(f.Add<Label>(u"Label1", 0).error().number, host::kErrInvalidCall);
    Label* label = f.Get<Label>(u"Label1");
    EXPECT_EQ(f.Add<Label>(u"Inner", -1, label).error().number, host::kErrInvalidCall)
        << "not a container";
    auto array = f.Array(u"Command1");
    ASSERT_EQ(array.size(), 2u);
    // Position and index differ, because arrays may have gaps: the elements here are 0 and 2, so
    // position 1 holds index 2.
    EXPECT_EQ(array[1]->Index(), 2);
    // Two buttons and one label; the refused Add calls must leave nothing behind.
    EXPECT_EQ(f.Controls().size(), 3u);
    EXPECT_EQ(f.Find(u"Command1", 1), nullptr);
    // An index that the array lacks and a name that is no array give different errors. A single
    // control added from code cannot be removed through index -1.
    EXPECT_EQ(f.Remove(u"Command1", 1).error().number, host::kErrNoArrayElement);
    EXPECT_EQ(f.Remove(u"Label1", -1).error().number, host::kErrInvalidCall);
    ASSERT_TRUE(f.Remove(u"Command1", 0).ok());
    EXPECT_EQ(f.Controls().size(), 2u);
    // The tab indexes were 0, 1 and 2 in the order of adding. Removing Command1(0) moves
    // Command1(2) from 1 to 0.
    EXPECT_EQ(f.Find(u"Command1", 2)->TabIndex(), 0) << "tab order closes up";
}

// A shown form whose tab order is label 0, text box 1, Save button 2, disabled button 3. The tests
// count on that order, so a control inserted between these changes what they expect. Only focus
// changes of the text box and clicks on Save are logged. The handlers are set before Show, so the
// log already holds "got;" when a test body starts.
class FocusTest : public ::testing::Test {
  protected:
    FocusTest() {
        label_ = &Must(f_.Add<Label>(u"lblName"));
        label_->SetCaption(u"&Name");
        text_ = &Must(f_.Add<TextBox>(u"txtName"));
        save_ = &Must(f_.Add<CommandButton>(u"cmdSave"));
        save_->SetCaption(u"&Save");
        save_->events.Click = [this] { log_ += u"save;"; };
        off_ = &Must(f_.Add<CommandButton>(u"cmdOff"));
        off_->SetEnabled(false);
        text_->events.GotFocus = [this] { log_ += u"got;"; };
        text_->events.LostFocus = [this] { log_ += u"lost;"; };
        f_.Show();
    }
    Form f_;
    Label* label_;
    TextBox* text_;
    CommandButton *save_, *off_;
    std::u16string log_;
};

TEST_F(FocusTest, TabWalksTheTabOrderOverControlsThatTakeTheFocus) {
    EXPECT_EQ(f_.ActiveControl(), text_) << "Show focuses the first control that can";
    f_.PressKey(vbKeyTab);
    EXPECT_EQ(f_.ActiveControl(), save_);
    f_.PressKey(vbKeyTab);
    EXPECT_EQ(f_.ActiveControl(), text_) << "labels and disabled buttons are skipped";
    f_.PressKey(vbKeyTab, vbShiftMask);
    EXPECT_EQ(f_.ActiveControl(), save_);
    // Moving Save from 2 to 0 pushes the controls before it up by one, so the label goes from 0 to
    // 1.
    save_->SetTabIndex(0);
    EXPECT_EQ(save_->TabIndex(), 0);
    EXPECT_EQ(label_->TabIndex(), 1);
    // Show logs got, the first Tab lost, the second Tab got and Shift+Tab lost. Changing the tab
    // index leaves the focus alone and adds nothing.
    EXPECT_EQ(log_, u"got;lost;got;lost;");
}

TEST_F(FocusTest, SetFocusRefusesControlsThatCannotTakeIt) {
    EXPECT_EQ(off_->SetFocus().error().number, host::kErrInvalidCall);
    EXPECT_EQ(label_->SetFocus().error().number, host::kErrInvalidCall);
    text_->SetVisible(false);
    EXPECT_NE(f_.ActiveControl(), text_) << "hiding the focused control moves the focus";
    EXPECT_FALSE(text_->SetFocus().ok());
    EXPECT_FALSE(f_.Click(*off_)) << "clicks on disabled controls are ignored";
}

TEST_F(FocusTest, AccessKeysClickButtonsAndPassLabelsOnToTheNextControl) {
    // Takes the focus off the text box, so that the access key has to bring it back. The log
    // stands at "got;lost;" afterwards.
    ASSERT_TRUE(save_->SetFocus().ok());
    // A label cannot take the focus, so its key goes to the next control in the tab order, the
    // text box.
    EXPECT_TRUE(f_.PressAccessKey(u'N'));
    EXPECT_EQ(f_.ActiveControl(), text_);
    // The lower case letter matches "&Save". The focus moves before the click runs, which is why
    // "lost;" comes before "save;" in the log.
    EXPECT_TRUE(f_.PressAccessKey(u's'));
    EXPECT_EQ(f_.ActiveControl(), save_);
    EXPECT_EQ(log_, u"got;lost;got;lost;save;");
    // No caption marks this letter, so the key is reported as unused.
    EXPECT_FALSE(f_.PressAccessKey(u'q'));
}

TEST_F(FocusTest, ReturnAndEscapeRunTheDefaultAndCancelButtons) {
    auto& cancel = Must(f_.Add<CommandButton>(u"cmdCancel"));
    cancel.SetCancel(true);
    cancel.events.Click = [this] { log_ += u"cancel;"; };
    save_->SetDefault(true);
    // Drops the "got;" that Show logged, leaving just the clicks to compare.
    log_.clear();
    // The focus is still on the text box, yet Return reaches the default button and Escape the
    // cancel button. The text must stay empty, as neither key may be typed into it.
    f_.PressKey(vbKeyReturn);
    f_.PressKey(vbKeyEscape);
    EXPECT_EQ(log_, u"save;cancel;");
    EXPECT_EQ(text_->Text(), u"");
    save_->SetValue(true);
    EXPECT_EQ(log_, u"save;cancel;save;") << "Value True clicks";
}

TEST_F(FocusTest, KeyEventsCanCancelTheKey) {
    std::u16string seen;
    // The handler gets the character by reference: 0 drops it and another value replaces it. For
    // "axb" the a becomes A, the x is dropped and the b passes unchanged, giving "Ab". The log is
    // written first, so it holds the characters as typed.
    text_->events.KeyPress = [&](int16_t& ascii) {
        seen += char16_t(ascii);
        if (ascii == u'x') ascii = 0;
        if (ascii == u'a') ascii = u'A';
    };
    f_.Type(u"axb");
    EXPECT_EQ(seen, u"axb");
    EXPECT_EQ(text_->Text(), u"Ab");
    // With the preview on, the form's KeyDown runs ahead of the text box, and setting the key to 0
    // there keeps it from the control.
    f_.SetKeyPreview(true);
    f_.events.KeyDown = [](int16_t& key, int16_t) {
        if (key == vbKeyBack) key = 0;
    };
    f_.PressKey(vbKeyBack);
    EXPECT_EQ(text_->Text(), u"Ab") << "the form's preview swallowed Backspace";
}

TEST(FormTest, TheFormByAutomation) {
    // Held by pointer so that the test can destroy the form while the automation object is still
    // referenced.
    auto f = std::make_unique<Form>(u"frmMain");
    f->SetClientSize(4800, 3600);
    host::ComPtr<host::IDispatch> object(f->Object());
    EXPECT_EQ(host::GetProperty(object.get(), u"Name")->Str(), u"frmMain");
    int32_t outer = host::GetProperty(object.get(), u"Width")->I4();
    EXPECT_EQ(outer, f->Width());
    // The fraction is rounded away: the outer width grows by 600 twips, and the frame keeps its
    // size, so the client width goes from 4800 to 5400.
    ASSERT_TRUE(
        host::PutProperty(object.get(), u"Width", host::Variant(float(outer + 600.4f))).ok());
    EXPECT_EQ(f->ScaleWidth(), 5400) << "the client area grows with the outer width";
    EXPECT_EQ(host::GetProperty(object.get(), u"ScaleHeight")->I4(), 3600);
    ASSERT_TRUE(host::CallMethod(object.get(), u"Show").ok());
    EXPECT_TRUE(f->Visible());
    f.reset();
    // The object outlives its form and must answer with an error instead of reaching for the
    // destroyed form.
    EXPECT_EQ(host::GetProperty(object.get(), u"Width").error().number, host::kErrObjectNotSet);
}

// The object of a form a C++ host owns raises the form's events to its sinks
// after the handlers the host set before; a sink's Cancel holds.
TEST(FormTest, TheObjectOfAHostsFormRaisesItsEventsAfterTheHostsHandlers) {
    Form f(u"frmMain");
    std::vector<std::string> log;
    f.events.Load = [&] { log.push_back("host Load"); };
    f.events.Unload = [&](int16_t&) { log.push_back("host Unload"); };
    host::ComPtr<host::IDispatch> object(f.Object());
    EXPECT_EQ(f.Object(), object.get()) << "one object a form";
    auto sink = host::MakeObject<host::EventSink>(FormClass::Events());
    sink->On(u"Load", [&](std::span<host::Variant>) { log.push_back("sink Load"); });
    sink->On(u"Unload", [&](std::span<host::Variant> args) {
        log.push_back("sink Unload");
        // The argument refers to the caller's Cancel, so the value has to be written through it;
        // replacing the Variant itself would not reach the form.
        ASSERT_TRUE(args[0].AssignThrough(host::Variant(int16_t{1})).ok());
    });
    sink->On(u"MouseUp", [&](std::span<host::Variant> args) {
        log.push_back("sink MouseUp " + std::to_string(args[0].I2()) + " " +
                      std::to_string(int(host::ToR8(args[2]).value())));
    });
    auto cookie = host::Advise(object.get(), FormClass::Events().iid, sink->Unknown());
    ASSERT_TRUE(cookie.ok());
    f.Show();
    platform::POINT origin = f.ClientOriginPixels();
    // The sink receives twips relative to the client area: 10 pixels at 15 twips each arrive as
    // 150.
    EXPECT_TRUE(f.Mouse(Form::MouseAction::Up, origin.x + 10, origin.y + 1, 2));
    EXPECT_FALSE(f.Unload()) << "the sink cancelled";
    EXPECT_EQ(log, (std::vector<std::string>{"host Load", "sink Load", "sink MouseUp 2 150",
                                             "host Unload", "sink Unload"}));
    ASSERT_TRUE(host::Unadvise(object.get(), FormClass::Events().iid, *cookie).ok());
}

// The window region shapes the form: what lies outside shows the desktop.
TEST(FormPictureTest, WindowRegionShapesTheForm) {
    Form f;
    f.SetCaption(u"Elliptic");
    f.SetClientSize(3000, 1500);
    auto& button = Must(f.Add<CommandButton>(u"cmdOK"));
    button.SetCaption(u"OK");
    button.Move(1080, 600, 900, 375);
    f.Show();
    // The region is in window pixels, counted from the window's corner and not from the client
    // area.
    ASSERT_EQ(platform::SetWindowRgn(f.hWnd(), platform::CreateEllipticRgn(0, 0, 200, 100), true),
              1);
    EXPECT_TRUE(platform::WindowRegionContains(f.hWnd(), 100, 50));
    EXPECT_FALSE(platform::WindowRegionContains(f.hWnd(), 0, 0));
    platform::HBITMAP picture = f.Picture();
    const uint32_t* pixels = platform::BitmapPixels(picture);
    int width = platform::GetBitmapSize(picture).cx;
    uint32_t desktop = platform::PixelFromColor(platform::GetSysColor(platform::COLOR_BACKGROUND));
    EXPECT_EQ(pixels[0], desktop);
    // Pixels lie row by row, so this is column 205 of row 50. The ellipse is widest in that row
    // and ends at column 200.
    EXPECT_EQ(pixels[50 * width + 205], desktop) << "right of the ellipse";
    EXPECT_NE(pixels[50 * width + 100], desktop);
    EXPECT_TRUE(MatchesGolden(picture, "shaped_form"));
    int clicks = 0, formClicks = 0;
    button.events.Click = [&] { ++clicks; };
    f.events.Click = [&] { ++formClicks; };
    platform::POINT origin = f.ClientOriginPixels();
    platform::RECT r = button.PixelRect();
    EXPECT_TRUE(f.ClickAt(origin.x + r.left + 5, origin.y + r.top + 5));
    EXPECT_EQ(clicks, 1);
    // Given without the client origin, so this is a window point. It is inside the ellipse but
    // above the button, whose top is 600 / 15 = 40 pixels below the client area's top.
    EXPECT_TRUE(f.ClickAt(100, 40));
    EXPECT_EQ(formClicks, 1) << "the client area outside any control";
    EXPECT_FALSE(f.ClickAt(2, 2)) << "outside the ellipse the click goes behind the window";
    // A null region takes the shape away, so the corners belong to the form again.
    ASSERT_EQ(platform::SetWindowRgn(f.hWnd(), nullptr, true), 1);
    EXPECT_TRUE(f.ClickAt(origin.x + 1, origin.y + 1));
    EXPECT_NE(platform::BitmapPixels(f.Picture())[0], desktop) << "the whole window again";
    platform::HWND gone = f.hWnd();
    ASSERT_TRUE(f.Unload());
    // Unload destroyed the window, so setting a region through the old handle must report 0. The
    // handle is read before Unload for that reason.
    EXPECT_EQ(platform::SetWindowRgn(gone, platform::CreateRectRgn(0, 0, 1, 1), true), 0);
}

// A client area at the end of the range gives the largest outer size rather
// than a wrapped one, and points at the ends of the range are outside.
TEST(FormTest, SizesAndPointsAtTheEndsOfTheRange) {
    Form f;
    f.SetClientSize(INT32_MAX, INT32_MAX);
    EXPECT_EQ(f.Width(), INT32_MAX);
    EXPECT_EQ(f.Height(), INT32_MAX);
    EXPECT_EQ(f.ScaleWidth(), INT32_MAX);
    // A negative outer size leaves no room for a client area, which stops at 0 and does not go
    // negative.
    f.Move(0, 0, INT32_MIN, INT32_MIN);
    EXPECT_EQ(f.ScaleWidth(), 0);
    EXPECT_EQ(f.ScaleHeight(), 0);

    // Back to an ordinary size, 200 x 200 pixels, before the window is shown.
    f.SetClientSize(3000, 3000);
    f.Show();
    // One coordinate at a time is extreme while the other is 0, so each end of each axis is tried
    // by itself.
    for (auto [x, y] : {std::pair{INT32_MIN, 0}, {0, INT32_MIN}, {INT32_MAX, 0}, {0, INT32_MAX}}) {
        EXPECT_FALSE(f.ClickAt(x, y)) << x << ", " << y;
        EXPECT_FALSE(f.Mouse(Form::MouseAction::Move, x, y, 0, 0)) << x << ", " << y;
    }
}

TEST(FormTest, UnloadCanBeCancelled) {
    Form f;
    int16_t keep = 1;
    // The handler reads `keep` by reference, so the same handler first refuses the unload with 1
    // and then allows it with 0.
    f.events.QueryUnload = [&](int16_t& cancel, int16_t) { cancel = keep; };
    f.Show();
    EXPECT_FALSE(f.Unload());
    EXPECT_TRUE(f.Loaded());
    keep = 0;
    EXPECT_TRUE(f.Unload());
    EXPECT_FALSE(f.Loaded());
}

TEST(FormTest, AboutBoxGoesThroughTheMessageBoxService) {
    std::vector<platform::MessageBoxRequest> boxes;
    // Answers in place of a person: the request is recorded and IDOK returned, so ShowAbout does
    // not wait for a button.
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return platform::IDOK;
    });
    ShowAbout(u"weftdemo", u"Version 1.0");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"About weftdemo");
    EXPECT_EQ(boxes[0].text, u"Version 1.0");
}

TEST(FormWindowTest, FormsHaveWindowsAndTimersTickWhileMessagesArePumped) {
    uint64_t now = 1000;
    // Time stands still unless the test moves it, which makes the tick counts exact. The clock
    // refers to the local `now`, so it must be put back before this test returns.
    platform::SetMessageClock([&] { return now; });
    Form f;
    auto& timer = Must(f.Add<Timer>(u"tmr"));
    auto& button = Must(f.Add<CommandButton>(u"cmd"));
    int ticks = 0;
    timer.TimerEvent = [&] { ++ticks; };
    ASSERT_TRUE(timer.SetInterval(100).ok());
    EXPECT_EQ(f.hWnd(), nullptr) << "no window before Load";
    f.Show();
    ASSERT_NE(f.hWnd(), nullptr);
    EXPECT_TRUE(platform::IsWindow(button.hWnd()));
    EXPECT_EQ(platform::GetParent(button.hWnd()), f.hWnd());
    // The timer was added first but cannot take the focus, so Show gives it to the button.
    EXPECT_EQ(platform::GetFocus(), button.hWnd());
    // Moving the time alone raises no tick: the message queue has to be told of the new time and
    // then pumped.
    auto advance = [&](uint64_t ms) {
        now += ms;
        platform::NotifyClockAdvanced();
        platform::PumpWaitingMessages();
    };
    // Two steps of one interval each, with a pump after each, give two ticks.
    advance(100);
    advance(100);
    EXPECT_EQ(ticks, 2);
    timer.SetEnabled(false);
    advance(300);
    EXPECT_EQ(ticks, 2);
    // The 300 milliseconds spent disabled are not made up for: one more interval brings the count
    // from 2 to 3, not to 6.
    timer.SetEnabled(true);
    advance(100);
    EXPECT_EQ(ticks, 3);
    platform::HWND window = f.hWnd();
    ASSERT_TRUE(f.Unload());
    EXPECT_FALSE(platform::IsWindow(window));
    advance(500);
    EXPECT_EQ(ticks, 3) << "an unloaded form's timers are gone";
    platform::SetMessageClock({});
}

}  // namespace
