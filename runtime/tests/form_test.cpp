// Forms and standard controls: the collection and control arrays, focus and
// tab order, input from code, the controls' own behaviour and errors, and
// golden pictures of whole forms.
#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "runtime/errors.h"
#include "runtime/screen.h"
#include "runtime/tests/golden.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace runtime;
using namespace runtimetest;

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
    ASSERT_TRUE(f.ClickAt(origin.x + 480, origin.y + 320));
    EXPECT_TRUE(f.Get<OptionButton>(u"Option1", 1)->Value());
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
    EXPECT_EQ(f.Get<PictureBox>(u"picIcon")->Width(), 36 * 15) << "auto-sized to picture";
    EXPECT_TRUE(MatchesGolden(f.Picture(), "sample_form"));
    std::string path = platform::PlatformRoot() + "/form.png";
    ASSERT_TRUE(f.SaveAsPng(path).ok());
    EXPECT_TRUE(platform::LoadPng(path).ok());
}

TEST(FormTest, ControlArraysAndTheCollection) {
    Form f;
    auto first = f.Add<CommandButton>(u"Command1", 0);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(f.Add<CommandButton>(u"Command1", 2).ok());
    ASSERT_TRUE(f.Add<Label>(u"Label1").ok());
    EXPECT_EQ(f.Add<CommandButton>(u"command1", 0).error().code, kAlreadyLoaded);
    EXPECT_EQ(f.Add<CommandButton>(u"Command1").error().code, kInvalidCall)
        << "a single control cannot share an array's name";
    EXPECT_EQ(f.Add<Label>(u"Label1", 0).error().code, kInvalidCall);
    Label* label = f.Get<Label>(u"Label1");
    EXPECT_EQ(f.Add<Label>(u"Inner", -1, label).error().code, kInvalidCall) << "not a container";
    auto array = f.Array(u"Command1");
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[1]->Index(), 2);
    EXPECT_EQ(f.Controls().size(), 3u);
    EXPECT_EQ(f.Find(u"Command1", 1), nullptr);
    EXPECT_EQ(f.Remove(u"Command1", 1).error().code, kNoArrayElement);
    EXPECT_EQ(f.Remove(u"Label1", -1).error().code, kInvalidCall);
    ASSERT_TRUE(f.Remove(u"Command1", 0).ok());
    EXPECT_EQ(f.Controls().size(), 2u);
    EXPECT_EQ(f.Find(u"Command1", 2)->TabIndex(), 0) << "tab order closes up";
}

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
    save_->SetTabIndex(0);
    EXPECT_EQ(save_->TabIndex(), 0);
    EXPECT_EQ(label_->TabIndex(), 1);
    EXPECT_EQ(log_, u"got;lost;got;lost;");
}

TEST_F(FocusTest, SetFocusRefusesControlsThatCannotTakeIt) {
    EXPECT_EQ(off_->SetFocus().error().code, kInvalidCall);
    EXPECT_EQ(label_->SetFocus().error().code, kInvalidCall);
    text_->SetVisible(false);
    EXPECT_NE(f_.ActiveControl(), text_) << "hiding the focused control moves the focus";
    EXPECT_FALSE(text_->SetFocus().ok());
    EXPECT_FALSE(f_.Click(*off_)) << "clicks on disabled controls are ignored";
}

TEST_F(FocusTest, AccessKeysClickButtonsAndPassLabelsOnToTheNextControl) {
    ASSERT_TRUE(save_->SetFocus().ok());
    EXPECT_TRUE(f_.PressAccessKey(u'N'));
    EXPECT_EQ(f_.ActiveControl(), text_);
    EXPECT_TRUE(f_.PressAccessKey(u's'));
    EXPECT_EQ(f_.ActiveControl(), save_);
    EXPECT_EQ(log_, u"got;lost;got;lost;save;");
    EXPECT_FALSE(f_.PressAccessKey(u'q'));
}

TEST_F(FocusTest, ReturnAndEscapeRunTheDefaultAndCancelButtons) {
    auto& cancel = Must(f_.Add<CommandButton>(u"cmdCancel"));
    cancel.SetCancel(true);
    cancel.events.Click = [this] { log_ += u"cancel;"; };
    save_->SetDefault(true);
    log_.clear();
    f_.PressKey(vbKeyReturn);
    f_.PressKey(vbKeyEscape);
    EXPECT_EQ(log_, u"save;cancel;");
    EXPECT_EQ(text_->Text(), u"");
    save_->SetValue(true);
    EXPECT_EQ(log_, u"save;cancel;save;") << "Value True clicks";
}

TEST_F(FocusTest, KeyEventsCanCancelTheKey) {
    std::u16string seen;
    text_->events.KeyPress = [&](int16_t& ascii) {
        seen += char16_t(ascii);
        if (ascii == u'x') ascii = 0;
        if (ascii == u'a') ascii = u'A';
    };
    f_.Type(u"axb");
    EXPECT_EQ(seen, u"axb");
    EXPECT_EQ(text_->Text(), u"Ab");
    f_.SetKeyPreview(true);
    f_.events.KeyDown = [](int16_t& key, int16_t) {
        if (key == vbKeyBack) key = 0;
    };
    f_.PressKey(vbKeyBack);
    EXPECT_EQ(text_->Text(), u"Ab") << "the form's preview swallowed Backspace";
}

TEST(TextBoxTest, EditingFromKeysAndCode) {
    Form f;
    auto& t = Must(f.Add<TextBox>(u"Text1"));
    int changes = 0;
    t.events.Change = [&] { ++changes; };
    f.Show();
    f.Type(u"hello");
    EXPECT_EQ(changes, 5);
    f.PressKey(vbKeyLeft);
    f.PressKey(vbKeyLeft);
    f.Type(u"\b");
    EXPECT_EQ(t.Text(), u"helo");
    f.PressKey(vbKeyHome);
    f.PressKey(vbKeyDelete);
    EXPECT_EQ(t.Text(), u"elo");
    f.Type(u"\r");
    EXPECT_EQ(t.Text(), u"elo") << "single-line boxes ignore Return";
    t.SetMaxLength(4);
    f.PressKey(vbKeyEnd);
    f.Type(u"xyz");
    EXPECT_EQ(t.Text(), u"elox");
    t.SetLocked(true);
    f.Type(u"\b");
    EXPECT_EQ(t.Text(), u"elox");
    t.SetText(u"abcdefgh");
    EXPECT_EQ(t.Text(), u"abcd") << "cut to MaxLength";
    t.SetSelStart(1);
    t.SetSelLength(2);
    EXPECT_EQ(t.SelText(), u"bc");
    t.SetSelText(u"Z");
    EXPECT_EQ(t.Text(), u"aZd");
    int before = changes;
    t.SetText(u"aZd");
    EXPECT_EQ(changes, before) << "no Change when the text stays";
}

TEST(ListBoxTest, ItemsSelectionTopIndexAndClick) {
    Form f;
    auto& list = Must(f.Add<ListBox>(u"List1"));
    list.Move(0, 0, 1500, 6 * 13 * 15 + 60);  // six rows
    int clicks = 0;
    list.events.Click = [&] { ++clicks; };
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(list.AddItem(u"Item " + std::u16string(1, u'0' + i)).ok());
    EXPECT_EQ(list.ListCount(), 10);
    EXPECT_EQ(list.VisibleRows(), 6);
    EXPECT_EQ(list.AddItem(u"x", 12).error().code, kInvalidCall);
    EXPECT_EQ(list.List(10).error().code, kInvalidArrayIndex);
    EXPECT_EQ(list.SetListIndex(10).error().code, kInvalidValue);
    ASSERT_TRUE(list.SetListIndex(8).ok());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list.TopIndex(), 3) << "the selection is scrolled into view";
    list.SetTopIndex(list.ListCount() - 1);
    EXPECT_EQ(list.TopIndex(), 9);
    ASSERT_TRUE(list.AddItem(u"First", 0).ok());
    EXPECT_EQ(list.ListIndex(), 9) << "the selection follows its item";
    EXPECT_EQ(list.NewIndex(), 0);
    f.Show();
    f.Click(list);
    f.PressKey(vbKeyDown);
    EXPECT_EQ(list.ListIndex(), 10);
    EXPECT_EQ(clicks, 3);
    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.ListIndex(), -1);
    list.SetSorted(true);
    for (const char16_t* s : {u"pear", u"Apple", u"banana"}) ASSERT_TRUE(list.AddItem(s).ok());
    EXPECT_EQ(*list.List(0), u"Apple");
    EXPECT_EQ(*list.List(2), u"pear");
}

struct FindCase {
    const char* name;
    std::u16string prefix;
    int32_t start;
    int32_t found;
};

class FindStringTest : public ::testing::TestWithParam<FindCase> {};

// Items: "0 - None", "1 - Normal", "2 -  Raised", "3 -  Lowered", "1 - Again".
TEST_P(FindStringTest, FindsThePrefixFromAfterTheStartWrappingAround) {
    const FindCase& c = GetParam();
    Form f;
    auto& combo = Must(f.Add<ComboBox>(u"Combo1"));
    for (const char16_t* s :
         {u"0 - None", u"1 - Normal", u"2 -  Raised", u"3 -  Lowered", u"1 - Again"}) {
        ASSERT_TRUE(combo.AddItem(s).ok());
    }
    EXPECT_EQ(combo.FindString(c.prefix, c.start), c.found);
}

INSTANTIATE_TEST_SUITE_P(Prefixes, FindStringTest,
                         ::testing::Values(FindCase{"FromTheTop", u"1", -1, 1},
                                           FindCase{"AfterTheStart", u"1", 1, 4},
                                           FindCase{"WrapsAround", u"1", 4, 1},
                                           FindCase{"IgnoresCase", u"3 -  low", -1, 3},
                                           FindCase{"WholeItem", u"0 - None", -1, 0},
                                           FindCase{"NotFound", u"9", -1, -1},
                                           FindCase{"LongerThanItems", u"0 - None at all", -1, -1},
                                           FindCase{"EmptyPrefix", u"", -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComboBoxTest, DropDownListTakesOnlyItsItems) {
    Form f;
    auto& combo = Must(f.Add<ComboBox>(u"Combo1"));
    combo.SetStyle(2);
    for (const char16_t* s : {u"0 - Solid", u"1 - Small Segmented"})
        ASSERT_TRUE(combo.AddItem(s).ok());
    EXPECT_EQ(combo.SetText(u"nothing").error().code, kTextReadOnly);
    ASSERT_TRUE(combo.SetText(u"1 - small segmented").ok());
    EXPECT_EQ(combo.ListIndex(), 1);
    ASSERT_TRUE(combo.SetListIndex(-1).ok());
    EXPECT_EQ(combo.Text(), u"");
    combo.SetStyle(0);
    int changes = 0;
    combo.events.Change = [&] { ++changes; };
    ASSERT_TRUE(combo.SetText(u"free text").ok());
    EXPECT_EQ(changes, 1);
}

TEST(CheckAndOptionTest, ClicksToggleAndGroupsExclude) {
    Form f;
    auto& check = Must(f.Add<CheckBox>(u"Check1"));
    auto& frame = Must(f.Add<Frame>(u"Frame1"));
    auto& a = Must(f.Add<OptionButton>(u"Option1", 0, &frame));
    auto& b = Must(f.Add<OptionButton>(u"Option1", 1, &frame));
    auto& outside = Must(f.Add<OptionButton>(u"Other"));
    f.Show();
    f.Click(check);
    EXPECT_EQ(check.Value(), 1);
    f.PressKey(vbKeySpace);
    EXPECT_EQ(check.Value(), 0);
    EXPECT_EQ(check.SetValue(3).error().code, kInvalidValue);
    outside.SetValue(true);
    f.Click(a);
    EXPECT_TRUE(a.Value());
    f.PressKey(vbKeyDown);
    EXPECT_TRUE(b.Value()) << "arrows move within the group";
    EXPECT_FALSE(a.Value());
    EXPECT_TRUE(outside.Value()) << "another container is another group";
    frame.SetEnabled(false);
    EXPECT_FALSE(f.Click(a)) << "a disabled container disables its controls";
}

TEST(FormTest, TheFormByAutomation) {
    auto f = std::make_unique<Form>(u"frmMain");
    f->SetClientSize(4800, 3600);
    host::ComPtr<host::IDispatch> object(f->Object());
    EXPECT_EQ(host::GetProperty(object.get(), u"Name")->Str(), u"frmMain");
    int32_t outer = host::GetProperty(object.get(), u"Width")->I4();
    EXPECT_EQ(outer, f->Width());
    ASSERT_TRUE(
        host::PutProperty(object.get(), u"Width", host::Variant(float(outer + 600.4f))).ok());
    EXPECT_EQ(f->ScaleWidth(), 5400) << "the client area grows with the outer width";
    EXPECT_EQ(host::GetProperty(object.get(), u"ScaleHeight")->I4(), 3600);
    ASSERT_TRUE(host::CallMethod(object.get(), u"Show").ok());
    EXPECT_TRUE(f->Visible());
    f.reset();
    EXPECT_EQ(host::GetProperty(object.get(), u"Width").error().number, host::kErrObjectNotSet);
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
    ASSERT_EQ(platform::SetWindowRgn(f.hWnd(), platform::CreateEllipticRgn(0, 0, 200, 100), true),
              1);
    EXPECT_TRUE(platform::WindowRegionContains(f.hWnd(), 100, 50));
    EXPECT_FALSE(platform::WindowRegionContains(f.hWnd(), 0, 0));
    platform::HBITMAP picture = f.Picture();
    const uint32_t* pixels = platform::BitmapPixels(picture);
    int width = platform::GetBitmapSize(picture).cx;
    uint32_t desktop = platform::PixelFromColor(platform::GetSysColor(platform::COLOR_BACKGROUND));
    EXPECT_EQ(pixels[0], desktop);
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
    EXPECT_TRUE(f.ClickAt(100, 40));
    EXPECT_EQ(formClicks, 1) << "the client area outside any control";
    EXPECT_FALSE(f.ClickAt(2, 2)) << "outside the ellipse the click goes behind the window";
    ASSERT_EQ(platform::SetWindowRgn(f.hWnd(), nullptr, true), 1);
    EXPECT_TRUE(f.ClickAt(origin.x + 1, origin.y + 1));
    EXPECT_NE(platform::BitmapPixels(f.Picture())[0], desktop) << "the whole window again";
    platform::HWND gone = f.hWnd();
    ASSERT_TRUE(f.Unload());
    EXPECT_EQ(platform::SetWindowRgn(gone, platform::CreateRectRgn(0, 0, 1, 1), true), 0);
}

TEST(FormTest, UnloadCanBeCancelled) {
    Form f;
    int16_t keep = 1;
    f.events.QueryUnload = [&](int16_t& cancel, int16_t) { cancel = keep; };
    f.Show();
    EXPECT_FALSE(f.Unload());
    EXPECT_TRUE(f.Loaded());
    keep = 0;
    EXPECT_TRUE(f.Unload());
    EXPECT_FALSE(f.Loaded());
}

TEST(FormTest, PopupMenuRunsTheChosenItem) {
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
    exit.SetEnabled(false);
    f.PopupMenu(menu);
    SetPopupMenuChooser(previous);
    EXPECT_EQ(log, u"exit;");
    EXPECT_EQ(positions, (std::vector<std::optional<int32_t>>{100, std::nullopt}));
    EXPECT_EQ(f.FindMenu(u"MNUOPEN"), &open);
    EXPECT_EQ(open.Parent(), &f);
    EXPECT_EQ(host::GetProperty(&exit, u"Enabled")->Bool(), 0);
}

TEST(FormTest, AboutBoxGoesThroughTheMessageBoxService) {
    std::vector<platform::MessageBoxRequest> boxes;
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return platform::IDOK;
    });
    ShowAbout(u"weftdemo", u"Version 1.0");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"About weftdemo");
    EXPECT_EQ(boxes[0].text, u"Version 1.0");
}

TEST(ObjectsTest, FontsClonePicturesLoadImageListsAndTimersCheck) {
    auto font = host::MakeObject<Font>(u"Arial", 10, true);
    auto copy = font->Clone();
    ASSERT_TRUE(copy->SetSize(12).ok());
    EXPECT_EQ(font->Size(), 10);
    EXPECT_TRUE(copy->Bold());
    EXPECT_EQ(font->SetSize(0).error().number, host::kErrInvalidPropertyValue);
    EXPECT_EQ(font->Description().lfHeight, -13);

    EXPECT_EQ(LoadPicture(platform::PlatformRoot() + "/none.png").error().number, 53);
    std::string junk = platform::PlatformRoot() + "/junk.png";
    ASSERT_TRUE(platform::WriteFileAtomically(junk, "junk").ok());
    EXPECT_EQ(LoadPicture(junk).error().number, 481);
    auto picture = SamplePicture(30, 15);
    EXPECT_EQ(picture->Width(), 794) << "HIMETRIC";
    EXPECT_EQ(Picture::FromHandle(picture->Handle()), picture.get());
    EXPECT_EQ(host::GetProperty(picture.get(), u"Handle")->I4(), picture->Handle());

    Form f;
    auto& images = Must(f.Add<ImageList>(u"ImageList1"));
    ListImages& list = images.ListImages();
    ASSERT_TRUE(list.Add(0, u"a", picture).ok());
    ASSERT_TRUE(list.Add(1, u"b", SamplePicture(4, 4)).ok());
    EXPECT_EQ((*list.Item(u"a"))->Index(), 2);
    EXPECT_EQ(list.Add(0, u"A", picture).error().number, kKeyNotUnique);
    EXPECT_EQ(list.Item(3).error().number, kIndexOutOfBounds);
    EXPECT_EQ(list.Item(u"z").error().number, kElementNotFound);
    // The collection by automation, as a component reads it.
    EXPECT_EQ(host::GetProperty(&list, u"Count")->I4(), 2);
    auto second = host::GetProperty(&list, u"Item", {host::Variant(int32_t(2))});
    ASSERT_TRUE(second.ok());
    auto shown = host::GetProperty(second->Dispatch().get(), u"Picture");
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(host::GetProperty(shown->Dispatch().get(), u"Handle")->I4(), picture->Handle());
    ASSERT_TRUE(host::CallMethod(&list, u"Remove", {host::Variant(u"a")}).ok());
    EXPECT_EQ(list.Count(), 1);
    int32_t gone = SamplePicture(2, 2)->Handle();
    EXPECT_EQ(Picture::FromHandle(gone), nullptr) << "a released picture's handle is void";

    auto& timer = Must(f.Add<Timer>(u"tmr"));
    int ticks = 0;
    timer.TimerEvent = [&] { ++ticks; };
    timer.Tick();
    EXPECT_EQ(ticks, 0) << "an interval of 0 does not tick";
    EXPECT_EQ(timer.SetInterval(70000).error().code, kInvalidValue);
    ASSERT_TRUE(timer.SetInterval(500).ok());
    timer.Tick();
    timer.SetEnabled(false);
    timer.Tick();
    EXPECT_EQ(ticks, 1);
}

TEST(FormWindowTest, FormsHaveWindowsAndTimersTickWhileMessagesArePumped) {
    uint64_t now = 1000;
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
    EXPECT_EQ(platform::GetFocus(), button.hWnd());
    auto advance = [&](uint64_t ms) {
        now += ms;
        platform::NotifyClockAdvanced();
        platform::PumpWaitingMessages();
    };
    advance(100);
    advance(100);
    EXPECT_EQ(ticks, 2);
    timer.SetEnabled(false);
    advance(300);
    EXPECT_EQ(ticks, 2);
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

TEST(ObjectsTest, ScreenMeasuresAndClipboard) {
    EXPECT_EQ(Screen::TwipsPerPixelX(), 15);
    EXPECT_EQ(Screen::PixelsX(2175), 145);
    EXPECT_EQ(Screen::PixelsY(-22), -1);
    EXPECT_EQ(Screen::Width(), 1024 * 15);
    Clipboard::SetText(u"copied");
    EXPECT_EQ(Clipboard::GetText(), u"copied");
    Clipboard::Clear();
    EXPECT_EQ(Clipboard::GetText(), u"");
}

}  // namespace
