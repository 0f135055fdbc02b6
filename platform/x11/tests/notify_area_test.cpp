// The notification-area icon against real peers on the fixture's Xvfb and
// a private session bus: docked into trayer (an XEmbed system tray) and
// clicked there; registered with status-notifier-watcher, activated over the
// bus and its tip read there; and shown again after the tray or the watcher
// restarts.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display_backend.h"
#include "platform/messages.h"
#include "platform/shell_notify.h"
#include "platform/window.h"
#include "platform/x11/reply.h"
#include "platform/x11/tests/x_server.h"

namespace {

using namespace platform;
namespace xt = platform::x11::testing;

// The icon's bus and the watchers' are a private one.
class PrivateSessionBus : public ::testing::Environment {
  public:
    void SetUp() override { bus_ = std::make_unique<xt::SessionBus>(); }
    void TearDown() override { bus_.reset(); }

  private:
    std::unique_ptr<xt::SessionBus> bus_;
};

// The bus is registered ahead of the X server: GoogleTest sets environments up in the order they
// were added and tears them down in reverse, so the bus is there first and goes last.
const auto* const g_bus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);
const auto* const g_server =
    ::testing::AddGlobalTestEnvironment(new xt::XServerEnvironment(/*windowManager=*/false));

constexpr uint32_t kCallback = WM_USER + 7;
constexpr uint32_t kWaitMs = 10000;

// A peer program, ended by process id when the object goes.
class Peer {
  public:
    explicit Peer(std::vector<std::string> arguments) : pid_(xt::Spawn(std::move(arguments))) {}
    // Leaves -1 behind, so the destructor of the moved-from object does not stop the process its
    // new owner holds. Declaring this move also rules out copies, which keeps one owner per
    // process.
    Peer(Peer&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    // A running peer cannot be replaced by assignment; the tests that restart one hold it in a
    // unique_ptr and reset that.
    Peer& operator=(Peer&&) = delete;
    ~Peer() { xt::StopProcess(pid_); }

  private:
    pid_t pid_;
};

// The process may be running before it serves as a tray, so callers wait on TrayOwner or Docked
// afterwards.
Peer StartTray() {
    return Peer({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                 "--height", "24", "--SetDockType", "false", "--expand", "false"});
}

using x11::Own;

// The test's own view of the server.
class Server {
  public:
    // With no name given, XCB takes the server from DISPLAY, so this must be built while the
    // environment's server runs. The root is that of the first screen, which the S0 in the tray's
    // selection name matches.
    Server() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~Server() { xcb_disconnect(c_); }

    // A tray for screen 0 announces itself by owning this selection, and the server drops the
    // ownership when that client disconnects. XCB_NONE therefore means that no tray runs. The
    // length passed leaves out the terminating null: 19 of the array's 20 bytes.
    xcb_window_t TrayOwner() {
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        auto atom =
            Own(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr));
        auto owner = Own(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom->atom), nullptr));
        return owner ? owner->owner : XCB_NONE;
    }

    // The window titled `title` that some other window than the root holds
    // (the tray's) and that shows, or none.
    xcb_window_t Docked(const std::string& title) { return Find(root_, title); }

    // Presses and releases `button` in the middle of `window`.
    void Click(xcb_window_t window, uint8_t button) {
        auto geometry = Own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
        // A failed assertion returns from Click only; the calling test goes on and then also
        // misses its callbacks.
        ASSERT_TRUE(geometry);
        // The fake button events carry no position, so the pointer has to be over the icon first.
        // The offsets count from the window's own corner: a 24 x 24 icon is clicked at 12, 12.
        xcb_warp_pointer(c_, XCB_NONE, window, 0, 0, 0, 0, int16_t(geometry->width / 2),
                         int16_t(geometry->height / 2));
        // XTEST input passes through the server as if a device had made it, so it reaches whatever
        // window is under the pointer, as a user's click would.
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, root_, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root_, 0, 0, 0);
        Sync();
    }

  private:
    // Asking for any reply sends the buffered requests and returns once the server has handled
    // them, so the click has been made when Click ends. The reply itself is of no interest.
    void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // Searches depth first, with a few round trips per window. Direct children of the root are
    // searched but never matched themselves, so an icon window that sits undocked on the root does
    // not count.
    xcb_window_t Find(xcb_window_t parent, const std::string& title) {
        auto tree = Own(xcb_query_tree_reply(c_, xcb_query_tree(c_, parent), nullptr));
        // A window can vanish between being listed and being queried; its branch then simply holds
        // no match.
        if (!tree) return XCB_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (parent != root_ && Title(children[i]) == title && Shows(children[i]))
                return children[i];
            if (xcb_window_t found = Find(children[i], title)) return found;
        }
        return XCB_NONE;
    }

    // Viewable means that the window and all its ancestors are mapped, so an icon inside an
    // unmapped tray does not show.
    bool Shows(xcb_window_t window) {
        auto attributes = Own(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Reads at most 256 four-byte units, 1024 bytes, and only a property of type STRING; one of
    // another type yields an empty title. The value has no terminating null, hence the explicit
    // length.
    std::string Title(xcb_window_t window) {
        auto property = Own(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256),
            nullptr));
        if (!property) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(property.get())),
                           size_t(xcb_get_property_value_length(property.get())));
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
};

// The test's own connection to the session bus.
class Bus {
  public:
    Bus() { sd_bus_open_user(&bus_); }
    ~Bus() { sd_bus_flush_close_unref(bus_); }

    // The items the watcher lists.
    std::vector<std::string> Registered() {
        // A failed call gives the same empty list as a watcher without items, so a caller can poll
        // this while the watcher is still starting.
        std::vector<std::string> names;
        sd_bus_message* reply = nullptr;
        if (sd_bus_get_property(bus_, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                                nullptr, &reply, "as") < 0)
            return names;
        char** strv = nullptr;
        // The array and each string in it belong to the caller, so each string is freed once
        // copied and the array last. An empty list may leave the pointer null.
        if (sd_bus_message_read_strv(reply, &strv) >= 0 && strv) {
            for (char** s = strv; *s; ++s) {
                names.push_back(*s);
                std::free(*s);
            }
            std::free(strv);
        }
        sd_bus_message_unref(reply);
        return names;
    }

    // The item's tooltip title, or "(none)".
    std::string ToolTip(const std::string& item) {
        sd_bus_message* reply = nullptr;
        std::string title = "(none)";
        if (sd_bus_get_property(bus_, item.c_str(), "/StatusNotifierItem",
                                "org.kde.StatusNotifierItem", "ToolTip", nullptr, &reply,
                                "(sa(iiay)ss)") < 0)
            return title;
        const char *icon = nullptr, *text = nullptr, *description = nullptr;
        // The message is read strictly in order: the icon name, then the pixmap array, which must
        // be skipped to reach the title and description behind it.
        if (sd_bus_message_enter_container(reply, 'r', "sa(iiay)ss") >= 0 &&
            sd_bus_message_read(reply, "s", &icon) >= 0 &&
            sd_bus_message_skip(reply, "a(iiay)") >= 0 &&
            sd_bus_message_read(reply, "ss", &text, &description) >= 0)
            title = text;
        // The strings read above point into the message, so the title had to be copied before this
        // reference goes.
        sd_bus_message_unref(reply);
        return title;
    }

    // The two integers are the x and y the item's methods take. True means that the item answered;
    // the resulting mouse messages still have to be pumped, which ExpectCallbacks does.
    bool Call(const std::string& item, const char* method) {
        return sd_bus_call_method(bus_, item.c_str(), "/StatusNotifierItem",
                                  "org.kde.StatusNotifierItem", method, nullptr, nullptr, "ii", 5,
                                  5) >= 0;
    }

  private:
    sd_bus* bus_ = nullptr;
};

std::vector<std::pair<uint32_t, LPARAM>> g_received;  // the test thread's callbacks

// A callback carries the icon's id in wParam and the mouse message in lParam; both are kept, in
// order of arrival. It runs while the test thread dispatches messages, so nothing is recorded
// unless a test pumps.
LRESULT Recording(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == kCallback) g_received.push_back({uint32_t(wParam), lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

// Pumps the test thread's messages until `done`, at most kWaitMs.
bool WaitFor(const std::function<bool()>& done) {
    return PumpMessagesUntil(done, kWaitMs);
}

// A window with one icon, id 3, whose tip is `tip`.
class NotifyIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(DisplayPresenter(), nullptr);
        WNDCLASSW wc;
        wc.lpfnWndProc = &Recording;
        wc.lpszClassName = u"X11NotifyIconTest";
        RegisterClassW(&wc);  // once per process; later calls find it there
        window_ = CreateWindowExW(0, u"X11NotifyIconTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
        g_received.clear();
    }
    void TearDown() override {
        NOTIFYICONDATAA gone = Record();
        // The peers are locals of the test body, so they have been stopped by the time the icon is
        // deleted here.
        Shell_NotifyIconA(NIM_DELETE, &gone);
        DestroyWindow(window_);
        // The next test looks for a window of the same title.
        EXPECT_TRUE(WaitFor([&] { return server_.Docked(tip_) == XCB_NONE; }));
    }

    // The window and the id together name the icon, so add, modify and delete all start from this
    // record. The flags tell which of the other fields count.
    NOTIFYICONDATAA Record() {
        NOTIFYICONDATAA r;
        r.cbSize = sizeof r;
        r.hWnd = uint32_t(reinterpret_cast<uintptr_t>(window_));
        r.uID = 3;
        r.uFlags = NIF_MESSAGE | NIF_TIP;
        r.uCallbackMessage = kCallback;
        std::strncpy(r.szTip, tip_.c_str(), sizeof r.szTip - 1);
        return r;
    }
    void Add() {
        NOTIFYICONDATAA r = Record();
        ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &r));
    }
    void Retip(const std::string& tip) {
        // Set before Record, which copies it, and kept so that TearDown looks for the title the
        // icon has last.
        tip_ = tip;
        NOTIFYICONDATAA r = Record();
        // Only the tip is marked as valid, so the callback message given by Add stays in force.
        r.uFlags = NIF_TIP;
        ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &r));
    }

    // Waits for the mouse messages `expected`, in order, then forgets them.
    void ExpectCallbacks(std::vector<uint32_t> expected) {
        // A timeout is not reported here: the comparison below fails and shows what did arrive.
        // Surplus messages already received fail it too.
        WaitFor([&] { return g_received.size() >= expected.size(); });
        std::vector<uint32_t> got;
        for (const auto& [id, mouse] : g_received) {
            EXPECT_EQ(id, 3u);
            got.push_back(uint32_t(mouse));
        }
        EXPECT_EQ(got, expected);
        g_received.clear();
    }

    // The name of the icon's item once the watcher lists it, else empty.
    std::string RegisteredItem() {
        std::string item;
        // The item's name holds this process's id, so with id 4321 a name must begin
        // "org.kde.StatusNotifierItem-4321-"; whatever follows the last hyphen is left open.
        const std::string ours = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-";
        WaitFor([&] {
            for (const std::string& name : bus_.Registered())
                if (name.rfind(ours, 0) == 0) item = name;
            return !item.empty();
        });
        return item;
    }

    HWND window_ = nullptr;
    // Serves both as the tip and as the window title by which Docked finds the icon.
    std::string tip_ = "Mail waiting";
    Server server_;
    Bus bus_;
};

TEST_F(NotifyIconTest, DocksIntoATrayWhoseClicksBecomeCallbacks) {
    Peer tray = StartTray();
    ASSERT_TRUE(WaitFor([&] { return server_.TrayOwner() != XCB_NONE; })) << "trayer did not start";
    Add();
    xcb_window_t icon = XCB_NONE;
    ASSERT_TRUE(WaitFor([&] { return (icon = server_.Docked(tip_)) != XCB_NONE; }));

    // X numbers the buttons left 1, middle 2, right 3, so button 3 must give the right-button
    // messages.
    const std::pair<uint8_t, std::vector<uint32_t>> buttons[] = {
        {1, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {3, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {2, {WM_MBUTTONDOWN, WM_MBUTTONUP}}};
    for (const auto& [button, messages] : buttons) {
        server_.Click(icon, button);
        ExpectCallbacks(messages);
    }
    Retip("Two mails");
    // Comparing with the first window shows that a new tip retitles the docked icon in place
    // instead of docking another.
    EXPECT_TRUE(WaitFor([&] { return server_.Docked("Two mails") == icon; }));
}

TEST_F(NotifyIconTest, ATrayThatRestartsTakesTheIconAgain) {
    Add();  // before any tray: the icon waits
    auto tray = std::make_unique<Peer>(StartTray());
    xcb_window_t icon = XCB_NONE;
    ASSERT_TRUE(WaitFor([&] { return (icon = server_.Docked(tip_)) != XCB_NONE; }));
    tray.reset();
    // The old tray's selection must be gone before the next one starts, so that the two do not
    // overlap.
    ASSERT_TRUE(WaitFor([&] { return server_.TrayOwner() == XCB_NONE; }));
    tray = std::make_unique<Peer>(StartTray());
    // A different window id is required, so a leftover of the first docking cannot pass for the
    // second.
    ASSERT_TRUE(WaitFor([&] {
        xcb_window_t again = server_.Docked(tip_);
        return again != XCB_NONE && again != icon;
    }));
    server_.Click(server_.Docked(tip_), 1);
    ExpectCallbacks({WM_LBUTTONDOWN, WM_LBUTTONUP});
}

TEST_F(NotifyIconTest, RegistersWithAWatcherThatActivatesItAndReadsItsTip) {
    Peer watcher({"status-notifier-watcher"});
    Add();
    const std::string item = RegisteredItem();
    ASSERT_FALSE(item.empty()) << "the watcher does not list the icon";
    EXPECT_EQ(bus_.ToolTip(item), tip_);

    const std::pair<const char*, std::vector<uint32_t>> methods[] = {
        {"Activate", {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"ContextMenu", {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {"SecondaryActivate", {WM_MBUTTONDOWN, WM_MBUTTONUP}}};
    for (const auto& [method, messages] : methods) {
        ASSERT_TRUE(bus_.Call(item, method)) << method;
        ExpectCallbacks(messages);
    }
    Retip("Two mails");
    EXPECT_TRUE(WaitFor([&] { return bus_.ToolTip(item) == "Two mails"; }));
}

TEST_F(NotifyIconTest, AWatcherThatRestartsListsTheIconAgainAndATrayTakesItMeanwhile) {
    Peer tray = StartTray();
    auto watcher = std::make_unique<Peer>(std::vector<std::string>{"status-notifier-watcher"});
    Add();
    // Waiting for the listing first gives the next check its meaning: the icon has found its place
    // on the bus while a tray is also running.
    ASSERT_FALSE(RegisteredItem().empty());
    EXPECT_EQ(server_.Docked(tip_), XCB_NONE) << "on the bus, not in the tray";
    watcher.reset();
    ASSERT_TRUE(WaitFor([&] { return server_.Docked(tip_) != XCB_NONE; }))
        << "without a watcher the tray takes it";
    watcher = std::make_unique<Peer>(std::vector<std::string>{"status-notifier-watcher"});
    const std::string item = RegisteredItem();
    ASSERT_FALSE(item.empty()) << "the new watcher does not list the icon";
    // The icon moves back: once the new watcher lists it, its window must leave the tray, so it is
    // not shown twice.
    EXPECT_TRUE(WaitFor([&] { return server_.Docked(tip_) == XCB_NONE; }));
    ASSERT_TRUE(bus_.Call(item, "Activate"));
    ExpectCallbacks({WM_LBUTTONDOWN, WM_LBUTTONUP});
}

}  // namespace
