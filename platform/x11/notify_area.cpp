// The notification-area icon on X11. Each icon the platform's area holds is
// shown the way the desktop takes one: as a StatusNotifierItem on the
// session bus while an org.kde.StatusNotifierWatcher is there, otherwise
// docked (XEmbed) into the window that owns the screen's system-tray
// selection. A watcher or tray that goes away and comes back gets the
// icons again; with neither, the icons wait and the area's headless record
// is all there is.
//
// On the bus each icon has a connection and a name of its own
// ("org.kde.StatusNotifierItem-PID-N", object /StatusNotifierItem) with the
// tip as its ToolTip; Activate, SecondaryActivate and ContextMenu become
// the left, middle and right button's down and up callback messages. In a
// tray the icon is a small window titled with the tip whose button presses
// and releases become the callback messages.
//
// Threads: the area's own thread (the notify thread) owns every icon, bus
// connection and icon window. The platform's calls (IconAdded, ...) and the
// backend's reader thread (the event filter) only queue their news and wake
// it; `mutex_` guards the queue, and the set of windows the filter takes.
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/messages.h"
#include "platform/shell_notify.h"
#include "platform/text.h"
#include "platform/x11/parts.h"
#include "platform/x11/reply.h"

namespace platform::x11 {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr uint32_t kDockRequest = 0;         // SYSTEM_TRAY_REQUEST_DOCK
constexpr uint32_t kXembedMapped = 1;        // _XEMBED_INFO flag: map me
constexpr int kIconSize = kNotifyIconSide;   // the picture's side in pixels
constexpr uint16_t kWindowSide = 22;         // the icon window's side until the tray sizes it
constexpr uint32_t kDoubleClickMs = 500;     // two left presses this close are a double click
constexpr uint64_t kRegisterPause = 100000;  // microseconds between registrations refused
constexpr int kRegisterTries = 100;

// Microseconds on the monotonic clock, as sd-bus's time-outs.
uint64_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
}

// The picture of an icon whose handle is no picture, ARGB: a blue disc
// with a light rim.
std::vector<uint32_t> PlainPicture() {
    std::vector<uint32_t> pixels(kIconSize * kIconSize, 0);
    const double c = (kIconSize - 1) / 2.0;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const double d2 = (x - c) * (x - c) + (y - c) * (y - c);
            if (d2 <= (c - 1.5) * (c - 1.5))
                pixels[y * kIconSize + x] = 0xFF2060C0;
            else if (d2 <= (c + 0.5) * (c + 0.5))
                pixels[y * kIconSize + x] = 0xFFE0E8F0;
        }
    }
    return pixels;
}

xcb_atom_t Intern(xcb_connection_t* c, const std::string& name) {
    auto reply = Own(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// An icon as the desktop shows it.
struct Item {
    NotifyIcon icon;
    std::string tip;  // UTF-8
    // On the bus (while a watcher is there or was).
    sd_bus* bus = nullptr;
    sd_bus_slot* object = nullptr;
    std::string busName;
    // In a tray.
    xcb_window_t dock = XCB_NONE;
    uint16_t width = kWindowSide, height = kWindowSide;
    uint32_t lastLeftPress = 0;
    bool hasLeftPress = false;
    uint64_t registerAt = 0;  // when to ask the watcher again (Now()); 0: not
    int registerTries = 0;    // refusals in a row
};

const std::vector<uint32_t>& PictureOf(const Item& item) {
    static const std::vector<uint32_t> plain = PlainPicture();
    return item.icon.picture.size() == size_t(kIconSize * kIconSize) ? item.icon.picture : plain;
}

using Event = std::vector<uint8_t>;  // an X event as the server sent it
struct IconNews {
    enum Kind { Added, Changed, Removed } kind;
    NotifyIcon icon;
};

class Area : public NotifyAreaBackend {
  public:
    Area(const DisplayLink& link, int wakeFd)
        : connection_(link.connection), screen_(link.screen), wakeFd_(wakeFd) {}

    void Start(const DisplayLink& link);
    void Stop();

    // NotifyAreaBackend: any thread, under the platform area's lock.
    void IconAdded(const NotifyIcon& icon) override { Queue(IconNews{IconNews::Added, icon}); }
    void IconChanged(const NotifyIcon& icon) override { Queue(IconNews{IconNews::Changed, icon}); }
    void IconRemoved(HWND window, uint32_t id) override {
        Queue(IconNews{IconNews::Removed, NotifyIcon{window, id, 0, 0, {}, {}}});
    }

  private:
    using News = std::variant<IconNews, Event>;

    bool Filter(const xcb_generic_event_t& event);
    void Queue(News news);
    std::vector<sd_bus*> Buses() const;
    void Run();
    void Take(const IconNews& news);
    void Take(const Event& event);
    void Arrange();

    // The tray side.
    void FindTray();
    void Dock(Item& item);
    void Undock(Item& item);
    void Paint(const Item& item);
    void Title(const Item& item);
    void Pressed(Item& item, const xcb_button_press_event_t& press, bool down);

    // The bus side.
    void WatchWatcher();
    bool Publish(Item& item);
    void Register(Item& item);
    void Unpublish(Item& item);
    static int OnRegistered(sd_bus_message* m, void* item, sd_bus_error*);
    static int OnWatcherOwner(sd_bus_message* m, void* self, sd_bus_error*);
    static int OnProperty(sd_bus*, const char*, const char*, const char* property,
                          sd_bus_message* reply, void* item, sd_bus_error*);
    static int OnAction(sd_bus_message* m, void* item, sd_bus_error*);
    static int OnScroll(sd_bus_message* m, void*, sd_bus_error*);
    static const sd_bus_vtable kItemTable[];

    Item* Find(HWND window, uint32_t id);
    Item* FindDock(xcb_window_t window);

    xcb_connection_t* const connection_;
    xcb_screen_t* const screen_;
    const int wakeFd_;
    xcb_atom_t traySelection_ = XCB_ATOM_NONE, manager_ = XCB_ATOM_NONE, opcode_ = XCB_ATOM_NONE,
               xembedInfo_ = XCB_ATOM_NONE, netWmName_ = XCB_ATOM_NONE, utf8_ = XCB_ATOM_NONE;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    std::mutex mutex_;
    std::deque<News> queue_;             // guarded by mutex_
    std::set<xcb_window_t> ourWindows_;  // guarded by mutex_: the icon windows and the tray

    // Notify thread only.
    std::vector<std::unique_ptr<Item>> items_;
    xcb_window_t tray_ = XCB_NONE;  // the tray's window, none while there is no tray
    sd_bus* watch_ = nullptr;       // watches the watcher; null without a session bus
    bool watcher_ = false;          // a watcher is registered on the bus
    unsigned nextItem_ = 1;
};

Area* g_area = nullptr;  // set by StartNotifyArea, cleared by StopNotifyArea

void Area::Start(const DisplayLink& link) {
    int screenNumber = 0;
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(connection_));
         s.rem > 0 && s.data->root != screen_->root; xcb_screen_next(&s))
        ++screenNumber;
    traySelection_ = Intern(connection_, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    manager_ = Intern(connection_, "MANAGER");
    opcode_ = Intern(connection_, "_NET_SYSTEM_TRAY_OPCODE");
    xembedInfo_ = Intern(connection_, "_XEMBED_INFO");
    netWmName_ = Intern(connection_, "_NET_WM_NAME");
    utf8_ = Intern(connection_, "UTF8_STRING");
    // A new tray announces itself to the root window's structure listeners.
    auto root = Own(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, screen_->root), nullptr));
    const uint32_t mask = (root ? root->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    link.addEventFilter([this](const xcb_generic_event_t& event) { return Filter(event); });
    WatchWatcher();
    FindTray();
    xcb_flush(connection_);
    thread_ = std::thread([this] { Run(); });
}

void Area::Stop() {
    stopping_ = true;
    uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    thread_.join();
    for (auto& item : items_) {
        Undock(*item);
        Unpublish(*item);
    }
    if (watch_) sd_bus_flush_close_unref(watch_);
    xcb_flush(connection_);
    ::close(wakeFd_);
}

bool Area::Filter(const xcb_generic_event_t& event) {
    xcb_window_t window = XCB_NONE;
    switch (event.response_type & 0x7F) {
        case XCB_EXPOSE: window = reinterpret_cast<const xcb_expose_event_t&>(event).window; break;
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            window = reinterpret_cast<const xcb_button_press_event_t&>(event).event;
            break;
        case XCB_CONFIGURE_NOTIFY:
            window = reinterpret_cast<const xcb_configure_notify_event_t&>(event).window;
            break;
        case XCB_DESTROY_NOTIFY:
            window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
            break;
        case XCB_MAP_NOTIFY:
            window = reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
            break;
        case XCB_UNMAP_NOTIFY:
            window = reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
            break;
        case XCB_REPARENT_NOTIFY:
            window = reinterpret_cast<const xcb_reparent_notify_event_t&>(event).window;
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
            if (message.type != manager_ || message.data.data32[1] != traySelection_) return false;
            Queue(Event(reinterpret_cast<const uint8_t*>(&event),
                        reinterpret_cast<const uint8_t*>(&event) + sizeof(xcb_generic_event_t)));
            return false;  // others may want to know of the new tray too
        }
        default: return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (!ourWindows_.count(window)) return false;
    }
    Queue(Event(reinterpret_cast<const uint8_t*>(&event),
                reinterpret_cast<const uint8_t*>(&event) + sizeof(xcb_generic_event_t)));
    return true;
}

void Area::Queue(News news) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(news));
    }
    uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

// The buses to serve now: the watcher's and each icon's.
std::vector<sd_bus*> Area::Buses() const {
    std::vector<sd_bus*> buses;
    if (watch_) buses.push_back(watch_);
    for (const auto& item : items_)
        if (item->bus) buses.push_back(item->bus);
    return buses;
}

void Area::Run() {
    for (;;) {
        std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
        uint64_t earliest = UINT64_MAX;
        for (sd_bus* bus : Buses()) {
            fds.push_back({sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0});
            uint64_t until = 0;
            if (sd_bus_get_timeout(bus, &until) >= 0) earliest = std::min(earliest, until);
        }
        for (const auto& item : items_)
            if (item->registerAt) earliest = std::min(earliest, item->registerAt);
        int timeout = -1;
        if (earliest != UINT64_MAX) {
            const uint64_t now = Now();
            timeout =
                earliest <= now ? 0 : int(std::min<uint64_t>((earliest - now) / 1000 + 1, 60000));
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            (void)!::read(wakeFd_, &count, sizeof count);
        }
        if (stopping_) return;
        std::deque<News> news;
        {
            std::lock_guard lock(mutex_);
            news.swap(queue_);
        }
        for (const News& n : news) std::visit([this](const auto& v) { Take(v); }, n);
        for (auto& item : items_)
            if (item->registerAt && item->registerAt <= Now() && item->bus && watcher_)
                Register(*item);
        // A bus handler may add or drop an icon's bus: each pass takes the
        // list anew.
        for (bool busy = true; busy;) {
            busy = false;
            for (sd_bus* bus : Buses())
                if (sd_bus_process(bus, nullptr) > 0) {
                    busy = true;
                    break;
                }
        }
        xcb_flush(connection_);
    }
}

Item* Area::Find(HWND window, uint32_t id) {
    for (auto& item : items_)
        if (item->icon.window == window && item->icon.id == id) return item.get();
    return nullptr;
}

Item* Area::FindDock(xcb_window_t window) {
    for (auto& item : items_)
        if (item->dock == window) return item.get();
    return nullptr;
}

void Area::Take(const IconNews& news) {
    Item* item = Find(news.icon.window, news.icon.id);
    switch (news.kind) {
        case IconNews::Added:
            if (item) return;
            items_.push_back(std::make_unique<Item>());
            item = items_.back().get();
            [[fallthrough]];
        case IconNews::Changed: {
            if (!item) return;
            const bool newPicture = news.icon.picture != item->icon.picture;
            item->icon = news.icon;
            if (newPicture && item->bus)
                sd_bus_emit_signal(item->bus, kItemPath, kItemInterface, "NewIcon", "");
            if (newPicture && item->dock != XCB_NONE) Paint(*item);
            const std::string tip = Utf16ToUtf8(news.icon.tip);
            const bool newTip = tip != item->tip;
            item->tip = tip;
            if (newTip && item->bus)
                sd_bus_emit_signal(item->bus, kItemPath, kItemInterface, "NewToolTip", "");
            if (newTip && item->dock != XCB_NONE) Title(*item);
            break;
        }
        case IconNews::Removed: {
            if (!item) return;
            Undock(*item);
            Unpublish(*item);
            items_.erase(std::find_if(items_.begin(), items_.end(),
                                      [item](const auto& i) { return i.get() == item; }));
            return;
        }
    }
    Arrange();
}

// Shows every icon where it belongs now: on the bus while a watcher is
// there, else in the tray while there is one.
void Area::Arrange() {
    for (auto& item : items_) {
        if (watcher_) {
            Undock(*item);
            if (!item->bus && Publish(*item)) Register(*item);
        } else if (tray_ != XCB_NONE && item->dock == XCB_NONE) {
            Dock(*item);
        }
    }
}

void Area::Take(const Event& bytes) {
    const auto& event = *reinterpret_cast<const xcb_generic_event_t*>(bytes.data());
    switch (event.response_type & 0x7F) {
        case XCB_CLIENT_MESSAGE: {
            // A tray took the selection: the icons move into it.
            for (auto& item : items_) Undock(*item);
            FindTray();
            Arrange();
            return;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto& gone = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
            if (gone.window != tray_) return;
            {
                std::lock_guard lock(mutex_);
                ourWindows_.erase(tray_);
            }
            tray_ = XCB_NONE;
            for (auto& item : items_) Undock(*item);
            FindTray();  // another tray may have taken over already
            Arrange();
            return;
        }
        case XCB_EXPOSE: {
            const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
            if (Item* item = FindDock(expose.window); item && expose.count == 0) Paint(*item);
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            if (Item* item = FindDock(configure.window)) {
                item->width = configure.width;
                item->height = configure.height;
                Paint(*item);
            }
            return;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
            if (Item* item = FindDock(press.event))
                Pressed(*item, press, (event.response_type & 0x7F) == XCB_BUTTON_PRESS);
            return;
        }
    }
}

void Area::FindTray() {
    auto owner = Own(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, traySelection_), nullptr));
    tray_ = owner ? owner->owner : XCB_NONE;
    if (tray_ == XCB_NONE) return;
    {
        std::lock_guard lock(mutex_);
        ourWindows_.insert(tray_);
    }
    // Its end is a DestroyNotify on our connection.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_void_cookie_t cookie =
        xcb_change_window_attributes_checked(connection_, tray_, XCB_CW_EVENT_MASK, &mask);
    if (Own(xcb_request_check(connection_, cookie))) {  // gone between the two requests
        std::lock_guard lock(mutex_);
        ourWindows_.erase(tray_);
        tray_ = XCB_NONE;
    }
}

void Area::Dock(Item& item) {
    item.dock = xcb_generate_id(connection_);
    {
        std::lock_guard lock(mutex_);
        ourWindows_.insert(item.dock);
    }
    const uint32_t values[] = {screen_->white_pixel,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                   XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    item.width = item.height = kWindowSide;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, item.dock, screen_->root, 0, 0,
                      kWindowSide, kWindowSide, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // A tray sizes its icons by the size they ask for at least.
    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_min_size(&hints, kWindowSide, kWindowSide);
    xcb_icccm_size_hints_set_base_size(&hints, kWindowSide, kWindowSide);
    xcb_icccm_set_wm_normal_hints(connection_, item.dock, &hints);
    const uint32_t info[] = {0, kXembedMapped};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, item.dock, xembedInfo_, xembedInfo_, 32,
                        2, info);
    Title(item);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = tray_;
    request.type = opcode_;
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = kDockRequest;
    request.data.data32[2] = item.dock;
    xcb_send_event(connection_, 0, tray_, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&request));
}

void Area::Undock(Item& item) {
    if (item.dock == XCB_NONE) return;
    xcb_destroy_window(connection_, item.dock);
    std::lock_guard lock(mutex_);
    ourWindows_.erase(item.dock);
    item.dock = XCB_NONE;
}

// The tip as the window's title: what a tray shows when it shows anything.
void Area::Title(const Item& item) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, item.dock, netWmName_, utf8_, 8,
                        uint32_t(item.tip.size()), item.tip.data());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, item.dock, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, uint32_t(item.tip.size()), item.tip.data());
}

// The picture centred on white, as 32-bit pixels of the screen's 24-bit
// visual.
void Area::Paint(const Item& item) {
    if (screen_->root_depth != 24) return;  // the tray's background shows instead
    const int w = item.width, h = item.height;
    std::vector<uint32_t> image(size_t(w) * h, 0xFFFFFF);
    const std::vector<uint32_t>& icon = PictureOf(item);
    const int left = (w - kIconSize) / 2, top = (h - kIconSize) / 2;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const int tx = left + x, ty = top + y;
            if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
            const uint32_t p = icon[y * kIconSize + x];
            if (p >> 24) image[size_t(ty) * w + tx] = p & 0xFFFFFF;
        }
    }
    xcb_gcontext_t gc = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc, item.dock, 0, nullptr);
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, item.dock, gc, uint16_t(w), uint16_t(h),
                  0, 0, 0, 24, uint32_t(image.size() * 4),
                  reinterpret_cast<const uint8_t*>(image.data()));
    xcb_free_gc(connection_, gc);
}

void Area::Pressed(Item& item, const xcb_button_press_event_t& press, bool down) {
    uint32_t message = 0;
    switch (press.detail) {
        case 1:
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (down) {
                if (item.hasLeftPress && press.time - item.lastLeftPress <= kDoubleClickMs) {
                    message = WM_LBUTTONDBLCLK;
                    item.hasLeftPress = false;
                } else {
                    item.hasLeftPress = true;
                    item.lastLeftPress = press.time;
                }
            }
            break;
        case 2: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        case 3: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        default: return;  // the wheel
    }
    PostNotifyIconMouse(item.icon.window, item.icon.id, message);
}

void Area::WatchWatcher() {
    if (sd_bus_open_user(&watch_) < 0) {
        watch_ = nullptr;
        return;
    }
    const std::string rule = std::string(
                                 "type='signal',sender='org.freedesktop.DBus',"
                                 "member='NameOwnerChanged',arg0='") +
                             kWatcher + "'";
    if (sd_bus_add_match(watch_, nullptr, rule.c_str(), &Area::OnWatcherOwner, this) < 0) {
        watch_ = sd_bus_flush_close_unref(watch_);
        return;
    }
    sd_bus_message* reply = nullptr;
    int has = 0;
    if (sd_bus_call_method(watch_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
                           kWatcher) >= 0 &&
        sd_bus_message_read(reply, "b", &has) >= 0)
        watcher_ = has != 0;
    sd_bus_message_unref(reply);
}

int Area::OnWatcherOwner(sd_bus_message* m, void* self, sd_bus_error*) {
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0) return 0;
    auto* area = static_cast<Area*>(self);
    area->watcher_ = after && *after;
    // A new watcher knows none of the icons: each registers again.
    if (area->watcher_)
        for (auto& item : area->items_) {
            item->registerTries = 0;
            if (item->bus) area->Register(*item);
        }
    area->Arrange();
    return 0;
}

const sd_bus_vtable Area::kItemTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", &Area::OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", &Area::OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", &Area::OnProperty, 0, 0),
    SD_BUS_PROPERTY("Status", "s", &Area::OnProperty, 0, 0),
    SD_BUS_PROPERTY("WindowId", "i", &Area::OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", &Area::OnProperty, 0, 0),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", &Area::OnProperty, 0, 0),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", &Area::OnProperty, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", &Area::OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Activate", "ii", "", &Area::OnAction, 0),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", &Area::OnAction, 0),
    SD_BUS_METHOD("ContextMenu", "ii", "", &Area::OnAction, 0),
    SD_BUS_METHOD("Scroll", "is", "", &Area::OnScroll, 0),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END};

// The picture as the item protocol wants it: ARGB in network byte order.
int AppendPixmaps(sd_bus_message* reply, const Item& item) {
    const std::vector<uint32_t>& pixels = PictureOf(item);
    std::vector<uint8_t> bytes;
    for (uint32_t p : pixels)
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(p >> shift));
    int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
    if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "iiay");
    if (r >= 0) r = sd_bus_message_append(reply, "ii", kIconSize, kIconSize);
    if (r >= 0) r = sd_bus_message_append_array(reply, 'y', bytes.data(), bytes.size());
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
}

int Area::OnProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                     void* data, sd_bus_error*) {
    const Item& item = *static_cast<const Item*>(data);
    const std::string_view name = property;
    if (name == "Category") return sd_bus_message_append(reply, "s", "ApplicationStatus");
    if (name == "Id") return sd_bus_message_append(reply, "s", item.busName.c_str());
    if (name == "Title") return sd_bus_message_append(reply, "s", item.tip.c_str());
    if (name == "Status") return sd_bus_message_append(reply, "s", "Active");
    if (name == "WindowId") return sd_bus_message_append(reply, "i", 0);
    if (name == "IconName") return sd_bus_message_append(reply, "s", "");
    if (name == "IconPixmap") return AppendPixmaps(reply, item);
    if (name == "ItemIsMenu") return sd_bus_message_append(reply, "b", 0);
    // ToolTip: icon name, pictures, title, description.
    int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
    if (r >= 0) r = sd_bus_message_append(reply, "s", "");
    if (r >= 0) r = AppendPixmaps(reply, item);
    if (r >= 0) r = sd_bus_message_append(reply, "ss", item.tip.c_str(), "");
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
}

int Area::OnAction(sd_bus_message* m, void* data, sd_bus_error*) {
    const Item& item = *static_cast<const Item*>(data);
    const std::string_view member = sd_bus_message_get_member(m);
    uint32_t down = WM_LBUTTONDOWN, up = WM_LBUTTONUP;
    if (member == "SecondaryActivate") {
        down = WM_MBUTTONDOWN;
        up = WM_MBUTTONUP;
    } else if (member == "ContextMenu") {
        down = WM_RBUTTONDOWN;
        up = WM_RBUTTONUP;
    }
    PostNotifyIconMouse(item.icon.window, item.icon.id, down);
    PostNotifyIconMouse(item.icon.window, item.icon.id, up);
    return sd_bus_reply_method_return(m, "");
}

int Area::OnScroll(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "");
}

// Puts the icon on the bus under a name of its own.
bool Area::Publish(Item& item) {
    if (!watch_ || sd_bus_open_user(&item.bus) < 0) {
        item.bus = nullptr;
        return false;
    }
    item.busName = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" +
                   std::to_string(nextItem_++);
    if (sd_bus_add_object_vtable(item.bus, &item.object, kItemPath, kItemInterface, kItemTable,
                                 &item) < 0 ||
        sd_bus_request_name(item.bus, item.busName.c_str(), 0) < 0) {
        Unpublish(item);
        return false;
    }
    return true;
}

// Tells the watcher of the icon. The answer is not awaited: the watcher may
// first ask the icon's properties, which this thread answers. A watcher
// that has its name but not yet its object refuses: the icon asks again a
// little later, for a while.
void Area::Register(Item& item) {
    item.registerAt = 0;
    sd_bus_call_method_async(item.bus, nullptr, kWatcher, "/StatusNotifierWatcher", kWatcher,
                             "RegisterStatusNotifierItem", &Area::OnRegistered, &item, "s",
                             item.busName.c_str());
}

int Area::OnRegistered(sd_bus_message* m, void* data, sd_bus_error*) {
    Item& item = *static_cast<Item*>(data);
    if (!sd_bus_message_is_method_error(m, nullptr)) {
        item.registerTries = 0;
        return 0;
    }
    if (++item.registerTries <= kRegisterTries) item.registerAt = Now() + kRegisterPause;
    return 0;
}

void Area::Unpublish(Item& item) {
    if (!item.bus) return;
    item.object = sd_bus_slot_unref(item.object);
    item.bus = sd_bus_flush_close_unref(item.bus);
}

}  // namespace

bool StartNotifyArea(const DisplayLink& link) {
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) return false;
    auto area = std::make_shared<Area>(link, wakeFd);
    area->Start(link);
    g_area = area.get();
    SetNotifyAreaBackend(area);
    return true;
}

void StopNotifyArea() {
    if (!g_area) return;
    std::shared_ptr<NotifyAreaBackend> backend = SetNotifyAreaBackend(nullptr);
    g_area->Stop();
    g_area = nullptr;
}

}  // namespace platform::x11
