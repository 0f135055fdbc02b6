// The notification-area icon on a form: which picture ShowIcon shows, the
// record sent to the shell, the tip's rules, the shell's refusals kept
// quiet, clicks on the icon as events, the animation on an injected clock,
// the popup menu, persistence of the pictures, the layout, the about box,
// the notification area's picture, and the hosting contract.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/conformance/conformance.h"
#include "host/events.h"
#include "perchicon/tray_record.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/shell_notify.h"
#include "platform/text.h"
#include "runtime/controls.h"
#include "runtime/notify_area.h"
#include "runtime/tests/golden.h"
#include "runtime/tests/placed_control.h"
#include "runtime/tests/sample_forms.h"

namespace {

using namespace platform;
using host::ComPtr;
using host::Variant;

// A 16 x 16 picture of one colour with a white dot, a different one each.
ComPtr<runtime::Picture> Icon(COLORREF colour) {
    HBITMAP bitmap = CreateBitmap32(16, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, RECT{0, 0, 16, 16}, brush);
    // The dot covers pixels 6 to 9 both ways. Pixel (0, 0) therefore shows the colour and pixel
    // (8, 8) is white, which the test of the notification area's picture relies on.
    FillRect(dc, RECT{6, 6, 10, 10}, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DeleteObject(brush);
    // The context goes first, so the bitmap is no longer selected anywhere when the picture
    // receives it.
    DeleteDC(dc);
    return host::MakeObject<runtime::Picture>(bitmap);
}

// Every test starts with a freshly placed control that has a red picture in TrayIcon1 and a blue
// one in TrayIcon2, and with no icon shown.
class TrayTest : public ::testing::Test {
  protected:
    TrayTest() {
        EXPECT_TRUE(PutRef(u"TrayIcon1", first_.get()));
        EXPECT_TRUE(PutRef(u"TrayIcon2", second_.get()));
    }
    // The notification area is shared by the whole process, so an icon left behind would turn up
    // in later tests. The result is ignored because many tests have hidden the icon already.
    ~TrayTest() override { (void)host::CallMethod(tray(), u"HideIcon"); }

    host::IDispatch* tray() { return placed_.object(); }
    HWND Window() { return placed_.hosted().Component()->Window(); }
    host::Status PutRef(const char16_t* name, host::IDispatch* picture) {
        auto id = host::GetDispId(tray(), name);
        if (!id) return id.error();
        // The control offers its pictures as a put by reference, so the ordinary PutProperty
        // helper is not used here.
        auto done = host::Invoke(tray(), *id, host::DISPATCH_PROPERTYPUTREF,
                                 {Variant(ComPtr<host::IDispatch>(picture))});
        if (!done) return done.error();
        return {};
    }
    host::Status Call(const char16_t* method, std::vector<Variant> args = {}) {
        auto done = host::CallMethod(tray(), method, std::move(args));
        if (!done) return done.error();
        return {};
    }
    // This control's icon in the notification area, if it is there.
    std::optional<NotifyIcon> Shown() {
        // The list holds the icons of other controls too. A window together with an icon number
        // identifies one.
        for (const NotifyIcon& icon : NotifyIcons())
            if (icon.window == Window() && icon.id == perchicon::kIconId) return icon;
        return std::nullopt;
    }
    uint32_t HandleOf(const ComPtr<runtime::Picture>& p) { return uint32_t(p->Handle()); }

    // Declared before placed_, so the pictures are destroyed after the control that uses them.
    ComPtr<runtime::Picture> first_ = Icon(RGB(192, 0, 0)), second_ = Icon(RGB(0, 0, 192));
    runtimetest::PlacedControl placed_{"lib/PerchIcon.ocx", u"PerchIcon.sysTray", u"sysTray1"};
};

TEST_F(TrayTest, ShowIconWithoutAnArgumentShowsTrayIcon2) {
    // The missing argument takes the declared default 1, the index of the second box.
    ASSERT_TRUE(Call(u"ShowIcon"));
    auto icon = Shown();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->icon, HandleOf(second_));
    // 0x200 is WM_MOUSEMOVE. The shell's notifications therefore reach the control as mouse moves
    // and need no message handler of their own.
    EXPECT_EQ(icon->callbackMessage, 0x200u);
    EXPECT_EQ(icon->tip, u"sysTray1") << "the tip defaults to the control's name";
    ASSERT_TRUE(Call(u"ChangeIcon"));
    EXPECT_EQ(Shown()->icon, HandleOf(first_));
    ASSERT_TRUE(Call(u"ChangeIcon"));
    EXPECT_EQ(Shown()->icon, HandleOf(second_));
    auto third = Icon(RGB(0, 160, 0));
    ASSERT_TRUE(Call(u"SetIcon", {Variant(ComPtr<host::IDispatch>(third.get()))}));
    EXPECT_EQ(Shown()->icon, HandleOf(third));
    // The control still counts picture 1 as current although a third one is showing, so the change
    // leads to picture 0 and not back to picture 1.
    ASSERT_TRUE(Call(u"ChangeIcon")) << "SetIcon left the current picture as it was";
    EXPECT_EQ(Shown()->icon, HandleOf(first_));
    ASSERT_TRUE(Call(u"HideIcon"));
    EXPECT_FALSE(Shown());

    ASSERT_TRUE(Call(u"ShowIcon", {Variant(int16_t{0})}));
    EXPECT_EQ(Shown()->icon, HandleOf(first_));
    // The first index past the two boxes. Error 340 is the one for a missing control array
    // element.
    auto bad = host::CallMethod(tray(), u"ShowIcon", {Variant(int16_t{2})});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().number, 340);
    auto none = host::CallMethod(tray(), u"SetIcon", {Variant(ComPtr<host::IDispatch>())});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().number, host::kErrObjectNotSet);
}

TEST_F(TrayTest, TheRecordAndTheTip) {
    std::u16string seventy(70, u'x');
    // Neighbouring letters differ, so a tip cut one place too early or too late, or shifted, would
    // not compare equal.
    for (int i = 0; i < 70; ++i) seventy[size_t(i)] = char16_t(u'A' + i % 26);
    ASSERT_TRUE(host::PutProperty(tray(), u"TrayTip", Variant(u"Stored before")));
    // Setting a tip does not show the icon. The text has to wait for ShowIcon, as the next check
    // confirms.
    EXPECT_FALSE(Shown());
    ASSERT_TRUE(Call(u"ShowIcon"));
    EXPECT_EQ(Shown()->tip, u"Stored before");
    ASSERT_TRUE(host::PutProperty(tray(), u"TrayTip", Variant(seventy)));
    // The record has room for 64 characters including the final zero, which leaves 63 of the 70.
    EXPECT_EQ(Shown()->tip, seventy.substr(0, 63));
    EXPECT_EQ(host::GetProperty(tray(), u"TrayTip")->Str(), seventy) << "the property keeps it all";
    // The shell's record holds bytes, so letters outside ASCII have to survive the conversion
    // there and back.
    ASSERT_TRUE(host::PutProperty(tray(), u"TrayTip", Variant(u"Müller & Söhne")));
    EXPECT_EQ(Shown()->tip, u"Müller & Söhne");

    // The record as the shell gets it.
    perchicon::TrayRecord record;
    // This second record uses the same window and icon number as the control, so the shell refuses
    // to add it. Its fields are filled in all the same and can be read below. The handle 77 is an
    // arbitrary number that is merely compared.
    record.Show(Window(), seventy, 77);
    EXPECT_FALSE(record.LastResult()) << "the control's icon is there already";
    const NOTIFYICONDATAA& r = record.Record();
    // Six fields of four bytes and a tip of 64 bytes: 24 + 64 = 88. The shell recognises the
    // layout by this size.
    EXPECT_EQ(r.cbSize, 88u);
    EXPECT_EQ(r.hWnd, uint32_t(reinterpret_cast<uintptr_t>(Window())));
    EXPECT_EQ(r.uID, 1u);
    // The sum of NIF_MESSAGE (1), NIF_ICON (2) and NIF_TIP (4): the callback message, the icon and
    // the tip are all valid.
    EXPECT_EQ(r.uFlags, 7u);
    EXPECT_EQ(r.uCallbackMessage, 512u);
    EXPECT_EQ(r.hIcon, 77u);
    EXPECT_EQ(std::string(r.szTip), Utf16ToUtf8(seventy.substr(0, 63)));
}

TEST_F(TrayTest, TheShellsRefusalsAreKeptQuiet) {
    // The calls succeed for the script although the shell has no such icon. The refusal stays
    // within the record and does not become a runtime error.
    ASSERT_TRUE(Call(u"HideIcon")) << "removing an icon that is not shown";
    ASSERT_TRUE(Call(u"ChangeIcon")) << "changing it";
    ASSERT_TRUE(host::PutProperty(tray(), u"TrayTip", Variant(u"tip")));
    EXPECT_FALSE(Shown()) << "a change adds nothing";
    ASSERT_TRUE(Call(u"ShowIcon"));
    // The icon is there already, so the shell refuses to add it again and goes on showing the
    // second picture. The method still reports success.
    ASSERT_TRUE(Call(u"ShowIcon", {Variant(int16_t{0})})) << "showing it twice";
    EXPECT_EQ(Shown()->icon, HandleOf(second_)) << "the second ShowIcon changed nothing";
    size_t mine = 0;
    // The comparison counts as 0 or 1, so the sum is the number of icons this window owns.
    for (const NotifyIcon& icon : NotifyIcons()) mine += icon.window == Window();
    EXPECT_EQ(mine, 1u);
}

// Events in the order they came, with MouseMove's X.
class EventLog {
  public:
    explicit EventLog(host::IDispatch* source) {
        const host::CoClassInfo* cls =
            ComPtr<host::IDispatch>(source).As<host::IProvideClassInfo>()->GetClassInfo();
        sink_ = host::MakeObject<host::EventSink>(*cls->defaultSource);
        for (const char16_t* name : {u"Click", u"DblClick", u"RightClick", u"RightDblClick"})
            sink_->On(name, [this, name](std::span<Variant>) { seen.push_back(name); });
        sink_->On(u"MouseMove", [this](std::span<Variant> args) {
            // X is the third argument and comes by reference, so it is dereferenced before it is
            // read. Cutting it to a whole number loses nothing, since the values are message
            // numbers times 15.
            seen.push_back(u"MouseMove " + Utf8ToUtf16(std::to_string(int(args[2].Deref().R4()))));
        });
        EXPECT_TRUE(host::Advise(source, cls->defaultSource->iid, sink_->Unknown()));
    }
    std::vector<std::u16string> seen;

  private:
    ComPtr<host::EventSink> sink_;
};

TEST_F(TrayTest, MouseNotificationsBecomeEvents) {
    EventLog log(tray());
    ASSERT_TRUE(Call(u"ShowIcon"));
    // A click is two messages. The button going down, 513 x 15 = 7695, raises just MouseMove; the
    // button coming up, 514 x 15 = 7710, raises Click and then its MouseMove.
    ASSERT_TRUE(NotifyIconClick(Window(), 1));
    EXPECT_EQ(log.seen,
              (std::vector<std::u16string>{u"MouseMove 7695", u"Click", u"MouseMove 7710"}));
    log.seen.clear();
    // With true the right button is used: messages 516 and 517, seen as 7740 and 7755.
    ASSERT_TRUE(NotifyIconClick(Window(), 1, true));
    ASSERT_TRUE(NotifyIconMouse(Window(), 1, WM_LBUTTONDBLCLK));
    ASSERT_TRUE(NotifyIconMouse(Window(), 1, WM_RBUTTONDBLCLK));
    // A plain move is message 512, seen as 7680. It belongs to no click event, so MouseMove stands
    // alone at the end of the list.
    ASSERT_TRUE(NotifyIconMouse(Window(), 1, WM_MOUSEMOVE));
    EXPECT_EQ(log.seen,
              (std::vector<std::u16string>{u"MouseMove 7740", u"RightClick", u"MouseMove 7755",
                                           u"DblClick", u"MouseMove 7725", u"RightDblClick",
                                           u"MouseMove 7770", u"MouseMove 7680"}));
    ASSERT_TRUE(Call(u"HideIcon"));
    EXPECT_FALSE(NotifyIconClick(Window(), 1)) << "no icon, no notification";
}

// Replaces the clock of the message loop with now_, so that timers run exactly when a test says so
// and no test has to wait. Red, green and blue frames fill an image list on a form of its own.
class AnimationTest : public TrayTest {
  protected:
    AnimationTest() {
        SetMessageClock([this] { return now_; });
        images_ = &runtimetest::Must(imageForm_.Add<runtime::ImageList>(u"ImageList1"));
        for (COLORREF c : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}) {
            frames_.push_back(Icon(c));
            EXPECT_TRUE(images_->ListImages().Add(0, u"", frames_.back()));
        }
    }
    // The clock reads a member of this object, so it has to be taken out before the object is
    // gone.
    ~AnimationTest() override { SetMessageClock({}); }

    // Lets `ms` pass on the message clock and runs what became due.
    void Pass(uint64_t ms) {
        // The order matters: the time moves first, then the message loop learns of it, and then
        // the ticks that have become due are delivered.
        now_ += ms;
        NotifyClockAdvanced();
        PumpWaitingMessages();
    }
    Variant Images() {
        // Passes the collection itself and not the image-list control, so these tests take the
        // path on which Tick uses the list as it is given.
        return Variant(ComPtr<host::IDispatch>(images_->ListImages().AsDispatch()));
    }

    uint64_t now_ = 1'000'000;
    // Owns the image list that images_ points to.
    runtime::Form imageForm_;
    runtime::ImageList* images_;
    std::vector<ComPtr<runtime::Picture>> frames_;
};

TEST_F(AnimationTest, ThreeImagesRunOneTwoThreeOneAtTheInterval) {
    ASSERT_TRUE(Call(u"ShowIcon"));
    ASSERT_TRUE(Call(u"StartAnimation", {Images(), Variant(int32_t{400})}));
    // One millisecond short of the interval. The first pass of the loop below adds the missing
    // one, and from there each tick takes a full 400.
    Pass(399);
    EXPECT_EQ(Shown()->icon, HandleOf(second_)) << "too early";
    std::vector<uint32_t> shown;
    // Four ticks for three images, so the last one shows the return to the first image.
    for (int tick = 0; tick < 4; ++tick) {
        Pass(tick == 0 ? 1 : 400);
        shown.push_back(Shown()->icon);
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{HandleOf(frames_[0]), HandleOf(frames_[1]),
                                            HandleOf(frames_[2]), HandleOf(frames_[0])}));
    ASSERT_TRUE(Call(u"StopAnimation"));
    EXPECT_EQ(Shown()->icon, HandleOf(second_)) << "the current picture is back";
    // Time for five more intervals, during which a timer still running would have changed the
    // icon.
    Pass(2000);
    EXPECT_EQ(Shown()->icon, HandleOf(second_)) << "no more frames";
}

TEST_F(AnimationTest, AnEmptyListChangesNothingAndABadIntervalIsRefused) {
    // Picture 0 is shown so that the picture to be kept differs from the one ShowIcon takes by
    // default.
    ASSERT_TRUE(Call(u"ShowIcon", {Variant(int16_t{0})}));
    images_->ListImages().Clear();
    // Starting with an empty list is no error. The ticks find a count of 0 and leave the icon
    // alone.
    ASSERT_TRUE(Call(u"StartAnimation", {Images()})) << "the interval defaults to 250";
    Pass(250);
    Pass(250);
    EXPECT_EQ(Shown()->icon, HandleOf(first_));
    // Error 380 is the one for an invalid property value, here passed on from the timer's
    // interval.
    auto bad = host::CallMethod(tray(), u"StartAnimation", {Images(), Variant(int32_t{-1})});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().number, 380);
}

TEST_F(TrayTest, PopupMenuComesToTheForegroundAndPostsTheNullMessage) {
    runtime::Form owner(u"frmMain");
    runtime::Menu& menu = owner.AddMenu(u"mnuTray", u"Tray");
    menu.Add(u"mnuOpen", u"&Open");
    runtime::Menu& exit = menu.Add(u"mnuExit", u"E&xit");
    owner.Show();
    std::vector<std::pair<std::optional<int32_t>, const runtime::Menu*>> requests;
    // Stands in for the user at the popup. It records the request, checks that the form is in the
    // foreground at the moment the menu opens, and picks the default item, so that the click
    // handler of mnuExit has to run.
    auto previous = runtime::SetPopupMenuChooser([&](const runtime::PopupMenuRequest& r) {
        requests.push_back({r.x, r.defaultItem});
        EXPECT_EQ(GetForegroundWindow(), owner.hWnd());
        return const_cast<runtime::Menu*>(r.defaultItem);
    });
    bool exited = false;
    exit.Click = [&] { exited = true; };
    MSG leftover;
    // Showing the form may have queued messages. They are removed so that the first one found
    // after the call is the one PopupMenu posted.
    while (PeekMessage(&leftover, owner.hWnd(), 0, 0, PM_REMOVE)) {
    }
    // Stands for an argument left out in the middle of the list. The horizontal position is given
    // while the flags and the vertical position are not.
    Variant missing = Variant::Missing();
    ASSERT_TRUE(Call(u"PopupMenu", {Variant(ComPtr<host::IDispatch>(menu.AsDispatch())), missing,
                                    Variant(int32_t{300}), missing,
                                    Variant(ComPtr<host::IDispatch>(exit.AsDispatch()))}));
    // The chooser refers to variables of this test, so the earlier one is put back before the
    // checks below, which can leave the test early.
    runtime::SetPopupMenuChooser(previous);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, 300);
    EXPECT_EQ(requests[0].second, &exit);
    EXPECT_TRUE(exited);
    MSG posted;
    ASSERT_TRUE(PeekMessage(&posted, owner.hWnd(), 0, 0, PM_REMOVE));
    EXPECT_EQ(posted.message, WM_NULL);
    EXPECT_EQ(posted.wParam, 0u);
    EXPECT_EQ(posted.lParam, 0);
    // A picture is a valid object but not a menu, which is what the type mismatch reports.
    auto notMenu =
        host::CallMethod(tray(), u"PopupMenu", {Variant(ComPtr<host::IDispatch>(first_.get()))});
    ASSERT_FALSE(notMenu);
    EXPECT_EQ(notMenu.error().number, host::kErrTypeMismatch);
}

TEST_F(TrayTest, PicturesPersistAndTheLayoutFollowsThem) {
    auto bag = host::MakeObject<host::PropertyBag>();
    ASSERT_TRUE(host::PutProperty(tray(), u"TrayTip", Variant(u"Mail waiting")));
    ASSERT_TRUE(placed_.hosted().Save(bag.get()).ok());
    host::Result<std::string> text = bag->ToText();
    ASSERT_TRUE(text);
    // The saved state goes through its text form and back, so the pictures have to survive as text
    // and not just as shared objects.
    auto back = host::PropertyBag::FromText(*text, "tray.txt");
    ASSERT_TRUE(back);
    runtimetest::PlacedControl loaded("lib/PerchIcon.ocx", u"PerchIcon.sysTray", u"sysTray2");
    ASSERT_TRUE(loaded.hosted().Load(back->get()).ok());
    EXPECT_EQ(host::GetProperty(loaded.object(), u"TrayTip")->Str(), u"Mail waiting");
    auto picture = host::GetProperty(loaded.object(), u"TrayIcon2");
    ASSERT_TRUE(picture && picture->Dispatch());
    auto* copy = dynamic_cast<runtime::Picture*>(picture->Dispatch().get());
    ASSERT_NE(copy, nullptr);
    // The loaded picture is a new object with a bitmap of its own, so the two are compared pixel
    // by pixel and not by handle.
    for (int i = 0; i < 16 * 16; ++i)
        ASSERT_EQ(BitmapPixels(copy->Bitmap())[i], BitmapPixels(second_->Bitmap())[i]) << i;
    // Saved without a tip of its own, a control takes its new name.
    auto plain = host::MakeObject<host::PropertyBag>();
    runtimetest::PlacedControl named("lib/PerchIcon.ocx", u"PerchIcon.sysTray", u"sysTray3");
    ASSERT_TRUE(named.hosted().Load(plain.get()).ok());
    EXPECT_EQ(host::GetProperty(named.object(), u"TrayTip")->Str(), u"sysTray3");

    // 16-pixel pictures in 2-pixel borders: boxes of 20 pixels (300 twips),
    // the second 5 twips right of the first, 12 twips around.
    placed_.hosted().Move(120, 120, 3000, 3000);
    EXPECT_EQ(placed_.hosted().Width(), 300 + 5 + 300 + 12);
    EXPECT_EQ(placed_.hosted().Height(), 300 + 12);
    runtime::Form& form = placed_.form();
    form.SetClientSize(1200, 600);
    form.SetBorderStyle(0);
    // Puts the form into design mode, where the control with its two boxes is visible, for the
    // comparison with the stored picture.
    form.SetUserMode(false);
    form.Show();
    EXPECT_TRUE(runtimetest::MatchesGolden(form.Picture(), "design_time"));
}

TEST_F(TrayTest, AboutBoxAndTheNotificationAreasPicture) {
    std::vector<MessageBoxRequest> boxes;
    // Answers the message box in place of a user, so the test does not stop at it, and keeps its
    // text for the checks.
    ScopedMessageBoxResponder record([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    ASSERT_TRUE(Call(u"ShowAboutBox"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"About PerchIcon");
    EXPECT_NE(boxes[0].text.find(u"118.0"), std::u16string::npos);

    // The area shows every icon of the process: start from none.
    for (const NotifyIcon& icon : NotifyIcons()) {
        // The shell finds the icon to delete by its window and number, so the other fields may
        // stay zero.
        NOTIFYICONDATAA gone{};
        gone.cbSize = sizeof gone;
        gone.hWnd = uint32_t(reinterpret_cast<uintptr_t>(icon.window));
        gone.uID = icon.id;
        Shell_NotifyIconA(NIM_DELETE, &gone);
    }
    ASSERT_TRUE(Call(u"ShowIcon"));
    // A second control with its own window, so its icon does not clash with the first although
    // both use the same icon number. It is shown last, which is why back() finds it in the list.
    runtimetest::PlacedControl other("lib/PerchIcon.ocx", u"PerchIcon.sysTray", u"sysTray2");
    auto green = Icon(RGB(0, 160, 0));
    auto id = host::GetDispId(other.object(), u"TrayIcon1");
    ASSERT_TRUE(host::Invoke(other.object(), *id, host::DISPATCH_PROPERTYPUTREF,
                             {Variant(ComPtr<host::IDispatch>(green.get()))}));
    ASSERT_TRUE(host::CallMethod(other.object(), u"ShowIcon", {Variant(int16_t{0})}));
    // What a real notification area is given to show: the picture, opaque.
    const std::vector<uint32_t> picture = NotifyIcons().back().picture;
    ASSERT_EQ(picture.size(), size_t(kNotifyIconSide * kNotifyIconSide));
    // Full opacity in the top byte and 160, or 0xA0, as the green part: the colour the picture was
    // made with.
    EXPECT_EQ(picture[0], 0xFF00A000u);
    // Row 8, column 8 lies in the white dot.
    EXPECT_EQ(picture[8 * kNotifyIconSide + 8], 0xFFFFFFFFu);
    HBITMAP area = runtime::PaintNotifyArea();
    EXPECT_TRUE(runtimetest::MatchesGolden(area, "notify_area"));
    // The painted bitmap belongs to the caller, so it is deleted here.
    DeleteObject(area);
    // The fixture hides just its own control's icon, so this one has to be removed by the test.
    ASSERT_TRUE(host::CallMethod(other.object(), u"HideIcon"));
}

// Raises Click the way the shell does, by a mouse move with the message number in the place of the
// x coordinate.
void RaiseClick(host::IDispatch* object) {
    HWND window = ComPtr<host::IDispatch>(object).As<host::IControl>()->Window();
    SendMessage(window, WM_MOUSEMOVE, 0, LPARAM(WM_LBUTTONUP));
}

// The class id and the member numbers are written out again and not taken from the control's
// source. An accidental change there then fails this case instead of changing both sides together.
host::conformance::ComponentCase SysTrayCase() {
    auto id = [](uint32_t v) { return static_cast<host::DISPID>(v); };
    return {"sysTray",
            "lib/PerchIcon.ocx",
            u"PerchIcon.sysTray",
            host::Guid("{56520b50-36fe-40cc-8e54-fc64421eef1f}"),
            {{u"TrayIcon1", id(0x68030001u)},
             {u"TrayIcon2", id(0x68030000u)},
             {u"TrayTip", 0},
             {u"PopupMenu", id(0x60030009u)},
             {u"ShowIcon", id(0x6003000Au)},
             {u"HideIcon", id(0x6003000Bu)},
             {u"ChangeIcon", id(0x6003000Cu)},
             {u"SetIcon", id(0x6003000Du)},
             {u"StartAnimation", id(0x6003000Eu)},
             {u"StopAnimation", id(0x6003000Fu)},
             {u"ShowAboutBox", -552}},
            {{u"TrayTip", Variant(u"Two new messages")}},
            {u"Click", u"DblClick", u"RightClick", u"RightDblClick", u"MouseMove"},
            RaiseClick};
}

using host::conformance::Conformance;
// Runs the hosting tests shared by the controls for this one, with the description above as their
// parameter.
INSTANTIATE_TEST_SUITE_P(SysTray, Conformance, ::testing::Values(SysTrayCase()),
                         host::conformance::CaseName);

}  // namespace
