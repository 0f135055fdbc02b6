// Forms on a real X server (Xvfb, started by the fixture): shown and painted
// by the display backend, clicked, typed into and closed through the server
// as a person's input would arrive.
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>

#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/x11/tests/x_server.h"
#include "runtime/controls.h"
#include "runtime/form.h"
#include "runtime/screen.h"
#include "runtime/tests/form_on_display.h"

namespace {

using namespace runtime;
using platform::x11::testing::XClient;
using runtime::testing::Pump;

// Registers the X server that the tests below share; googletest owns the environment and starts it
// before the first test. A test builds a form, shows it on the server, sends input through a
// separate client connection and pumps messages until the expected effect appears. The waiting is
// needed because the server handles the two connections independently. No window manager runs, so
// windows stand exactly where the forms put them and the tests send themselves what a manager
// would send.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(
    new platform::x11::testing::XServerEnvironment(/*windowManager=*/false));

class FormOnPlainDisplay : public runtime::testing::FormOnDisplay {
  protected:
    // The screen point at the middle of a control.
    platform::POINT Middle(Form& form, Control& control) {
        // Three origins add up: the window on the screen, the client area in the window and the
        // control in the client area. A button at 240, 240 twips sized 1200 x 480 covers pixels
        // 16..96 x 16..48, so its middle is 56, 32 within the client area.
        platform::RECT window = x_.Geometry(XClient::WindowOf(form.hWnd()));
        platform::POINT origin = form.ClientOriginPixels();
        platform::RECT r = control.PixelRect();
        return {window.left + origin.x + (r.left + r.right) / 2,
                window.top + origin.y + (r.top + r.bottom) / 2};
    }
};

TEST_F(FormOnPlainDisplay, TheServerShowsThePictureAndTheCaption) {
    Form form;
    form.SetCaption(u"Grüße aus dem Test");
    form.Move(1500, 1500, 4800, 3600);
    ASSERT_TRUE(form.Add<Label>(u"Label1").value());
    xcb_window_t id = ShowOnScreen(form);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(x_.TextProperty(id, "_NET_WM_NAME"), "Grüße aus dem Test");
    // At 15 twips to the pixel, 1500 is 100, 4800 is 320 and 3600 is 240, so the window spans
    // 100..420 x 100..340.
    EXPECT_EQ(x_.Geometry(id), (platform::RECT{100, 100, 420, 340}));
    // Hidden and shown again, it is the same window with the same picture.
    form.Hide();
    form.Show();
    EXPECT_TRUE(Pump([&] { return Shows(form); }));
    EXPECT_EQ(XClient::WindowOf(form.hWnd()), id);
}

TEST_F(FormOnPlainDisplay, AClickRaisesTheButtonsClickAndAPressOnTheFormItsMouseEvents) {
    Form form;
    form.Move(0, 0, 4800, 3600);
    auto* button = form.Add<CommandButton>(u"Command1").value();
    button->Move(240, 240, 1200, 480);
    int clicks = 0, formDowns = 0;
    button->events.Click = [&] { ++clicks; };
    form.events.MouseDown = [&](int16_t buttonDown, int16_t, float, float) {
        // Form events number the right button 2, while the X protocol calls it 3, as in the click
        // below.
        if (buttonDown == 2) ++formDowns;
    };
    ShowOnScreen(form);
    platform::POINT at = Middle(form, *button);
    x_.Click(at.x, at.y);
    EXPECT_TRUE(Pump([&] { return clicks == 1; }));
    // The button reaches 40 pixels sideways and 16 up and down from its middle, so this offset is
    // well clear of it.
    x_.Click(at.x + 150, at.y + 100, 3);  // the right button on the bare form
    EXPECT_TRUE(Pump([&] { return formDowns == 1; }));
    // Checked again after the second press has arrived, to show that the right click did not reach
    // the button.
    EXPECT_EQ(clicks, 1);
}

TEST_F(FormOnPlainDisplay, KeysTypeIntoTheFocusedBoxTabMovesOnAndKeyPreviewSeesThem) {
    Form form;
    form.Move(0, 0, 4800, 3600);
    auto* first = form.Add<TextBox>(u"Text1").value();
    auto* second = form.Add<TextBox>(u"Text2").value();
    first->Move(120, 120, 2400, 360);
    second->Move(120, 720, 2400, 360);
    // With KeyPreview on, the form's KeyPress sees each character as well as the box that receives
    // it. The Tab leaves no character in previewed, since it moves the focus.
    form.SetKeyPreview(true);
    std::u16string previewed;
    form.events.KeyPress = [&](int16_t& key) { previewed += char16_t(key); };
    ShowOnScreen(form);
    x_.Type("ab");
    x_.Tap(XKB_KEY_Tab);
    x_.Tap(XKB_KEY_c, {XKB_KEY_Shift_L});
    x_.Type("d");
    // Waiting for the last character typed is enough: keys arrive in order, so the first box and
    // previewed are complete by then.
    EXPECT_TRUE(Pump([&] { return second->Text() == u"Cd"; }))
        << "second box: " << second->Text().size();
    EXPECT_EQ(first->Text(), u"ab");
    EXPECT_EQ(previewed, u"abCd");
    EXPECT_EQ(form.ActiveControl(), second);
}

TEST_F(FormOnPlainDisplay, AltWithALetterActsOnTheControlWithThatAccessKey) {
    Form form;
    form.Move(0, 0, 4800, 3600);
    auto* text = form.Add<TextBox>(u"Text1").value();
    text->Move(120, 120, 2400, 360);
    auto* go = form.Add<CommandButton>(u"Command1").value();
    // The ampersand makes G the access key. The text box was added first and holds the focus, so a
    // plain g would have been typed there.
    go->SetCaption(u"&Go");
    go->Move(120, 720, 1200, 480);
    int clicks = 0;
    go->events.Click = [&] { ++clicks; };
    ShowOnScreen(form);
    x_.Tap(XKB_KEY_g, {XKB_KEY_Alt_L});
    EXPECT_TRUE(Pump([&] { return clicks == 1; }));
    EXPECT_EQ(text->Text(), u"") << "an access key is no text";
}

TEST_F(FormOnPlainDisplay, TheCloseButtonAsksQueryUnloadWhichCanKeepTheForm) {
    Form form;
    form.Move(0, 0, 3600, 2400);
    bool keep = true;
    int asked = 0;
    // The handler reads keep by reference, so the same handler refuses the first close and allows
    // the second. A nonzero cancel keeps the form loaded.
    form.events.QueryUnload = [&](int16_t& cancel, int16_t) {
        ++asked;
        cancel = keep ? 1 : 0;
    };
    xcb_window_t id = ShowOnScreen(form);
    // What a window manager's close button sends.
    auto close = [&] {
        // A close request is a client message of type WM_PROTOCOLS whose first 32-bit value is the
        // WM_DELETE_WINDOW atom. Sent with an empty event mask, it goes to the client that created
        // the window, which here is the display backend.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = x_.Atom("WM_PROTOCOLS");
        message.data.data32[0] = x_.Atom("WM_DELETE_WINDOW");
        xcb_send_event(x_.Connection(), 0, id, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        x_.Sync();
    };
    close();
    ASSERT_TRUE(Pump([&] { return asked == 1; }));
    EXPECT_TRUE(form.Loaded());
    EXPECT_TRUE(x_.Exists(id));
    keep = false;
    close();
    ASSERT_TRUE(Pump([&] { return asked == 2; }));
    EXPECT_FALSE(form.Loaded());
    // The form is unloaded at once on this side, but the server destroys the window when it gets
    // to that request, so this has to be waited for.
    EXPECT_TRUE(Pump([&] { return !x_.Exists(id); })) << "the X window goes with the form";
}

TEST_F(FormOnPlainDisplay, ARepaintSendsOnlyTheChangedPixels) {
    Form form;
    form.Move(0, 0, 6000, 4500);
    auto* label = form.Add<Label>(u"Label1").value();
    label->Move(240, 240, 1800, 300);
    label->SetCaption(u"before");
    ShowOnScreen(form);
    // The counter is a running total, so it is read before and after the change and the two are
    // subtracted.
    uint64_t before = XClient::PixelBytesSent();
    label->SetCaption(u"after");
    // Waits until the server's picture matches the form, so that the whole repaint is in the
    // count.
    ASSERT_TRUE(Pump([&] { return Shows(form); }));
    uint64_t sent = XClient::PixelBytesSent() - before;
    platform::RECT r = label->PixelRect();
    EXPECT_GT(sent, 0u);
    // Four bytes go to a pixel. The label is 120 x 20 pixels, so at most 9600 bytes may be sent,
    // against 480000 for the whole 400 x 300 form.
    EXPECT_LE(sent, uint64_t(r.Width()) * r.Height() * 4) << "more than the label was sent";
    // Painting again with nothing changed sends nothing.
    before = XClient::PixelBytesSent();
    form.Invalidate();
    // At least one message must be handled here; otherwise the unchanged byte count would prove
    // nothing, as no paint might have run.
    EXPECT_GE(platform::PumpWaitingMessages(), 1) << "the paint";
    EXPECT_EQ(XClient::PixelBytesSent(), before);
}

TEST_F(FormOnPlainDisplay, ASizeGivenOnTheScreenIsTheFormsNewSize) {
    Form form;
    form.Move(0, 0, 4800, 3600);
    int resized = 0;
    form.events.Resize = [&] { ++resized; };
    xcb_window_t id = ShowOnScreen(form);
    uint32_t size[] = {400, 300};
    // Another client resizes the window, as a window manager does after a drag. The form has to
    // learn its new size from the server: 400 x 300 pixels are 6000 x 4500 twips.
    xcb_configure_window(x_.Connection(), id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size);
    x_.Sync();
    ASSERT_TRUE(Pump([&] { return form.Width() == Screen::TwipsX(400); }));
    EXPECT_EQ(form.Height(), Screen::TwipsY(300));
    EXPECT_GE(resized, 1);
    EXPECT_TRUE(Pump([&] { return Shows(form); })) << "painted at the new size";
}

TEST_F(FormOnPlainDisplay, AWindowRegionIsTheShapeAndAClickInAHoleReachesTheWindowBelow) {
    Form below, shaped;
    below.Move(0, 0, 6000, 4500);
    shaped.Move(0, 0, 6000, 4500);
    int belowDowns = 0, shapedDowns = 0;
    below.events.MouseDown = [&](int16_t, int16_t, float, float) { ++belowDowns; };
    shaped.events.MouseDown = [&](int16_t, int16_t, float, float) { ++shapedDowns; };
    ShowOnScreen(below);
    // Loading gives the form its window without showing it, so the region is in place before the
    // window first appears.
    shaped.Load();
    // A 400 x 300 window without the square 100..200 x 100..200.
    platform::HRGN region = platform::CreateRectRgn(0, 0, 400, 300);
    platform::HRGN hole = platform::CreateRectRgn(100, 100, 200, 200);
    // The region is both the target and the first operand, so the hole is cut out of it. The hole
    // is deleted afterwards because it was only an operand; the region is not, because
    // SetWindowRgn takes it over, as in the Windows interface.
    platform::CombineRgn(region, region, hole, platform::RGN_DIFF);
    platform::DeleteObject(hole);
    platform::SetWindowRgn(shaped.hWnd(), region, true);
    // Outside its shape a window has no pixels to read back: wait for the
    // window, not for its picture.
    shaped.Show();
    xcb_window_t id = 0;
    ASSERT_TRUE(Pump([&] { return (id = XClient::WindowOf(shaped.hWnd())) != 0; }));
    // The server's bounding shape covers the region's pixels and no others.
    auto* reply = xcb_shape_get_rectangles_reply(
        x_.Connection(), xcb_shape_get_rectangles(x_.Connection(), id, XCB_SHAPE_SK_BOUNDING),
        nullptr);
    ASSERT_NE(reply, nullptr);
    long area = 0;
    bool inHole = false;
    xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i) {
        // The server returns rectangles that do not overlap, so their areas can be added: 120000
        // minus the hole's 10000 is 110000. The area alone would not show where the gap is, so
        // each rectangle is also tested against the hole.
        area += long(rects[i].width) * rects[i].height;
        inHole |= rects[i].x < 200 && rects[i].x + rects[i].width > 100 && rects[i].y < 200 &&
                  rects[i].y + rects[i].height > 100;
    }
    std::free(reply);
    EXPECT_EQ(area, 400L * 300 - 100 * 100);
    EXPECT_FALSE(inHole);
    x_.Click(150, 150);
    EXPECT_TRUE(Pump([&] { return belowDowns == 1; })) << "the click went through the hole";
    x_.Click(50, 250);
    EXPECT_TRUE(Pump([&] { return shapedDowns == 1; }));
    // The click inside the shape must stop at the upper form, so the lower form's count stays at
    // 1.
    EXPECT_EQ(belowDowns, 1);
}

TEST_F(FormOnPlainDisplay, SizeLimitsAreTheNormalHintsAndASmallerSizeIsTakenBack) {
    Form form;
    form.Move(0, 0, 6000, 4500);
    xcb_window_t id = ShowOnScreen(form);
    runtime::testing::SizeLimits limits(form);
    // The server takes our client's requests and the backend's in either
    // order: look until the hints arrive.
    xcb_size_hints_t hints{};
    // The minimum width and height mean something only when the P_MIN_SIZE flag is set, so the
    // flag is tested before them. The hints start zeroed so that the failure text has values to
    // print even if no reply came.
    EXPECT_TRUE(Pump([&] {
        return xcb_icccm_get_wm_normal_hints_reply(
                   x_.Connection(), xcb_icccm_get_wm_normal_hints(x_.Connection(), id), &hints,
                   nullptr) &&
               (hints.flags & XCB_ICCCM_SIZE_HINT_P_MIN_SIZE) && hints.min_width == 300 &&
               hints.min_height == 200;
    })) << "WM_NORMAL_HINTS minimum "
        << hints.min_width << " x " << hints.min_height;
    // No window manager here: another client sizes the window below them.
    uint32_t size[] = {120, 90};
    xcb_configure_window(x_.Connection(), id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size);
    x_.Sync();
    // The server grants 120 x 90 first, so the test waits for the form to answer with its minimum
    // of 300 x 200.
    EXPECT_TRUE(Pump([&] {
        platform::RECT r = x_.Geometry(id);
        return r.right - r.left == 300 && r.bottom - r.top == 200;
    })) << "sized back within the limits";
    EXPECT_EQ(form.Width(), Screen::TwipsX(300));
}

// A person at the screen: once the owner's dialog is shown, clicks the
// middle of its button row (a timer procedure, so it runs inside the
// dialog's own message loop).
struct Person {
    // Held in a global because a timer procedure is a plain function and cannot capture the test's
    // variables.
    XClient* x = nullptr;
    xcb_window_t owner = 0;
    bool clicked = false;
} g_person;

void ClickTheDialogsButtonRow(platform::HWND, uint32_t, uintptr_t, uint32_t) {
    // The timer keeps firing until it is killed, so this flag limits the person to one click.
    // While the dialog is not up yet, the next tick tries again.
    if (g_person.clicked) return;
    xcb_window_t dialog = g_person.x->DialogOf(g_person.owner);
    if (dialog == 0) return;
    platform::RECT r = g_person.x->Geometry(dialog);
    // The buttons sit 12 pixels above the bottom frame and are 23 high.
    g_person.x->Click((r.left + r.right) / 2, r.bottom - 26);
    g_person.clicked = true;
}

TEST_F(FormOnPlainDisplay, AMessageBoxIsADialogOfItsFormAnsweredByAClick) {
    Form form;
    form.Move(0, 0, 6000, 4500);
    g_person = Person{&x_, ShowOnScreen(form), false};
    // Must be set before the box opens: MessageBox does not return until it is answered, and the
    // click that answers it comes from this timer.
    platform::SetTimer(form.hWnd(), 1, 20, ClickTheDialogsButtonRow);
    int answer = platform::MessageBox(form.hWnd(), u"Saved.", u"Ledger", platform::MB_OK);
    platform::KillTimer(form.hWnd(), 1);
    EXPECT_TRUE(g_person.clicked);
    EXPECT_EQ(answer, platform::IDOK);
    EXPECT_TRUE(platform::IsWindowEnabled(form.hWnd())) << "the owner takes input again";
    EXPECT_TRUE(Pump([&] { return x_.DialogOf(g_person.owner) == 0; })) << "the box is gone";
}

TEST_F(FormOnPlainDisplay, ScriptedAnswersStillAnswerBoxesOnADisplay) {
    ::setenv("DESKSUITE_MSGBOX_ANSWERS", "no", 1);
    // Nobody clicks in this test, so the answer has to come from the environment variable. It is
    // removed afterwards so that later boxes are not answered by it.
    EXPECT_EQ(platform::MessageBox(nullptr, u"Replace?", u"Ledger", platform::MB_YESNO),
              platform::IDNO);
    ::unsetenv("DESKSUITE_MSGBOX_ANSWERS");
}

}  // namespace
