// The parts of the X11 display backend that live beside the window
// presenter: the display's modes (RandR) and the notification-area icon.
//
// The backend (platform/x11/backend.cpp) calls each Start once, after it
// has connected to the server and before any window appears, and each Stop
// once at exit, after its reader thread has ended and before it
// disconnects. A Start that returns false leaves that part headless (the
// platform's own mode table, the notification area's headless record);
// Stop is called either way.
//
// Threads: Start and Stop run on the thread that starts and stops the
// backend. Event filters run on the backend's reader thread.
#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <string>

namespace platform::x11 {

// Sees one event the server sent, before the window presenter does; true
// when the part took it (the presenter then ignores it).
using EventFilter = std::function<bool(const xcb_generic_event_t& event)>;

// What the backend hands each part.
struct DisplayLink {
    // The display name as DISPLAY gives it; a part that needs a connection
    // of its own (to restore a mode from a signal handler's thread, say)
    // opens it with this.
    std::string displayName;
    // The backend's connection, safe for requests from any thread; its
    // events are read by the backend's reader thread only.
    xcb_connection_t* connection = nullptr;
    // The connection's default screen.
    xcb_screen_t* screen = nullptr;
    // Installs a filter for the life of the connection. Only while Start
    // runs.
    std::function<void(EventFilter filter)> addEventFilter;
};

// The display's modes: the platform's mode table becomes the screen's
// RandR modes and a mode change switches the output.
bool StartDisplayModes(const DisplayLink& link);
void StopDisplayModes();

// The notification-area icon: shown through a StatusNotifierItem watcher
// on the session bus, or docked into an XEmbed system tray.
bool StartNotifyArea(const DisplayLink& link);
void StopNotifyArea();

}  // namespace platform::x11
