// Forms on a real X server with a window manager (openbox, started by the
// fixture in the server): the manager maps, frames and sizes the forms'
// windows, so what the backend asks for reaches the server only through
// the manager's hands.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <cstdlib>
#include <string>

#include "platform/x11/tests/x_server.h"
#include "runtime/controls.h"
#include "runtime/form.h"
#include "runtime/screen.h"
#include "runtime/tests/form_on_display.h"

namespace {

using namespace runtime;
using platform::x11::testing::XClient;
using runtime::testing::Pump;

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(
    new platform::x11::testing::XServerEnvironment(/*windowManager=*/true));

bool Viewable(XClient& x, xcb_window_t id) {
    auto* attributes = xcb_get_window_attributes_reply(
        x.Connection(), xcb_get_window_attributes(x.Connection(), id), nullptr);
    bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

class FormUnderWindowManager : public runtime::testing::FormOnDisplay {};

TEST_F(FormUnderWindowManager, AShownFormIsMappedAndShowsItsPicture) {
    Form form;
    form.SetCaption(u"Managed");
    form.Move(1500, 1500, 4800, 3600);
    ASSERT_TRUE(form.Add<Label>(u"Label1").value());
    xcb_window_t id = ShowOnScreen(form);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(Viewable(x_, id));
    // Hidden, the manager unmaps it; shown again, it maps the same window.
    form.Hide();
    EXPECT_TRUE(Pump([&] { return !Viewable(x_, id); }));
    form.Show();
    EXPECT_TRUE(Pump([&] { return Viewable(x_, id) && Shows(form); }));
    EXPECT_EQ(XClient::WindowOf(form.hWnd()), id);
}

// How a person's resize reaches the window manager.
enum class ResizeBy { ConfigureRequest, MoveResizeMessage };

struct UserResize {
    ResizeBy by;
    int width, height;          // asked for
    int keptWidth, keptHeight;  // what the window ends up as
};

class FormResizedByUser : public runtime::testing::FormOnDisplay,
                          public ::testing::WithParamInterface<UserResize> {
  protected:
    void Resize(xcb_window_t id, int width, int height, ResizeBy by) {
        if (by == ResizeBy::ConfigureRequest) {
            // Another client's resize of a managed window: a request the
            // manager receives and judges.
            pid_t pid =
                platform::x11::testing::Spawn({"xdotool", "windowsize", std::to_string(id),
                                               std::to_string(width), std::to_string(height)});
            ASSERT_GT(pid, 0) << "xdotool did not start";
            EXPECT_EQ(platform::x11::testing::WaitForExit(pid), 0) << "xdotool failed";
            return;
        }
        // A pager's or taskbar's resize: the manager's own message.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = x_.Atom("_NET_MOVERESIZE_WINDOW");
        // Width and height given, source indication 2 (a pager: the user).
        message.data.data32[0] = (1u << 10) | (1u << 11) | (2u << 12);
        message.data.data32[3] = uint32_t(width);
        message.data.data32[4] = uint32_t(height);
        xcb_send_event(x_.Connection(), 0, x_.Root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        x_.Sync();
    }
};

TEST_P(FormResizedByUser, StopsAtTheSizeLimits) {
    const UserResize& c = GetParam();
    Form form;
    form.Move(0, 0, 6000, 4500);
    form.Load();
    runtime::testing::SizeLimits limits(form);  // 300 x 200 to 500 x 400
    xcb_window_t id = ShowOnScreen(form);
    ASSERT_NE(id, 0u);
    Resize(id, c.width, c.height, c.by);
    EXPECT_TRUE(Pump([&] {
        platform::RECT r = x_.Geometry(id);
        return r.right - r.left == c.keptWidth && r.bottom - r.top == c.keptHeight &&
               form.Width() == Screen::TwipsX(c.keptWidth) &&
               form.Height() == Screen::TwipsY(c.keptHeight);
    })) << "window "
        << x_.Geometry(id).right - x_.Geometry(id).left << " x "
        << x_.Geometry(id).bottom - x_.Geometry(id).top << ", form " << form.Width() << " x "
        << form.Height() << " twips";
    EXPECT_TRUE(Pump([&] { return Shows(form); })) << "painted at the kept size";
}

INSTANTIATE_TEST_SUITE_P(
    WindowManager, FormResizedByUser,
    ::testing::Values(UserResize{ResizeBy::ConfigureRequest, 900, 700, 500, 400},
                      UserResize{ResizeBy::ConfigureRequest, 120, 90, 300, 200},
                      UserResize{ResizeBy::MoveResizeMessage, 900, 700, 500, 400},
                      UserResize{ResizeBy::MoveResizeMessage, 120, 90, 300, 200}),
    [](const ::testing::TestParamInfo<UserResize>& info) {
        return std::string(info.param.by == ResizeBy::ConfigureRequest ? "Request" : "Message") +
               "To" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

}  // namespace
