// The display's modes on X11: the platform's mode table becomes the modes
// RandR lists for the screen's primary output (or its first lit one), a
// mode change sets that output's CRTC and the screen's size, and the mode
// the output had at start is put back when the program ends: at exit, and
// on SIGINT or SIGTERM when the program left those signals at their default
// action.
//
// A signal cannot talk to the server from its handler: the handler only
// writes the signal's number into a pipe. A watcher thread reads it, puts
// the mode back, restores the signal's default action and sends the signal
// to the process again, which then ends as it would have. A program with
// its own handler for a signal keeps it (its exit puts the mode back).
//
// Threads: the backend's functions run on any thread; `mutex_` serialises
// the switches and guards `switched_`. The watcher thread only waits on the
// pipe; Start and Stop run on the backend's starting and stopping thread.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/randr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/x11/parts.h"
#include "platform/x11/reply.h"

namespace platform::x11 {

namespace {

// One mode of the output as the platform sees it, with RandR's id for it.
struct OutputMode {
    DisplayMode mode;
    xcb_randr_mode_t id = 0;
};

// What a CRTC shows, enough to show it again.
struct CrtcState {
    xcb_randr_crtc_t crtc = 0;
    xcb_randr_mode_t mode = 0;
    int16_t x = 0, y = 0;
    uint16_t rotation = XCB_RANDR_ROTATION_ROTATE_0;
    std::vector<xcb_randr_output_t> outputs;
};

// What the output's CRTC shows; none when the output is dark.
std::optional<CrtcState> ReadCrtc(xcb_connection_t* connection, xcb_randr_output_t outputId) {
    auto output = Own(xcb_randr_get_output_info_reply(
        connection, xcb_randr_get_output_info(connection, outputId, XCB_CURRENT_TIME), nullptr));
    if (!output || output->crtc == XCB_NONE) return std::nullopt;
    auto crtc = Own(xcb_randr_get_crtc_info_reply(
        connection, xcb_randr_get_crtc_info(connection, output->crtc, XCB_CURRENT_TIME), nullptr));
    if (!crtc || crtc->mode == XCB_NONE) return std::nullopt;
    const xcb_randr_output_t* outputs = xcb_randr_get_crtc_info_outputs(crtc.get());
    return CrtcState{output->crtc,
                     crtc->mode,
                     crtc->x,
                     crtc->y,
                     crtc->rotation,
                     std::vector<xcb_randr_output_t>(
                         outputs, outputs + xcb_randr_get_crtc_info_outputs_length(crtc.get()))};
}

class RandrModes : public DisplayBackend {
  public:
    RandrModes(xcb_connection_t* connection, xcb_window_t root, xcb_randr_output_t output,
               uint32_t bitsPerPel, CrtcState original)
        : connection_(connection),
          root_(root),
          output_(output),
          bitsPerPel_(bitsPerPel),
          original_(std::move(original)) {}

    std::vector<DisplayMode> Modes() override {
        std::vector<DisplayMode> modes;
        for (const OutputMode& m : ReadModes()) modes.push_back(m.mode);
        return modes;
    }

    DisplayMode Current() override {
        std::optional<CrtcState> state = ReadCrtc(connection_, output_);
        for (const OutputMode& m : ReadModes())
            if (state && m.id == state->mode) return m.mode;
        return DisplayMode{};
    }

    bool Switch(const DisplayMode& mode) override {
        std::lock_guard lock(mutex_);
        std::optional<CrtcState> state = ReadCrtc(connection_, output_);
        if (!state) return false;
        for (const OutputMode& m : ReadModes()) {
            if (m.mode.width != mode.width || m.mode.height != mode.height ||
                m.mode.frequency != mode.frequency)
                continue;
            state->mode = m.id;
            if (!Show(*state, m.mode.width, m.mode.height)) return false;
            switched_ = true;
            return true;
        }
        return false;
    }

    // Puts back the mode the output had at start, if this process changed it.
    void Restore() {
        std::lock_guard lock(mutex_);
        if (!switched_) return;
        for (const OutputMode& m : ReadModes()) {
            if (m.id != original_.mode) continue;
            if (Show(original_, m.mode.width, m.mode.height)) switched_ = false;
            return;
        }
    }

  private:
    // The output's modes in RandR's order, each size and rate once.
    std::vector<OutputMode> ReadModes() {
        std::vector<OutputMode> modes;
        auto resources = Own(xcb_randr_get_screen_resources_current_reply(
            connection_, xcb_randr_get_screen_resources_current(connection_, root_), nullptr));
        if (!resources) return modes;
        auto output = Own(xcb_randr_get_output_info_reply(
            connection_,
            xcb_randr_get_output_info(connection_, output_, resources->config_timestamp), nullptr));
        if (!output) return modes;
        const xcb_randr_mode_info_t* infos =
            xcb_randr_get_screen_resources_current_modes(resources.get());
        const int infoCount = xcb_randr_get_screen_resources_current_modes_length(resources.get());
        const xcb_randr_mode_t* ids = xcb_randr_get_output_info_modes(output.get());
        for (int i = 0; i < xcb_randr_get_output_info_modes_length(output.get()); ++i) {
            for (int j = 0; j < infoCount; ++j) {
                const xcb_randr_mode_info_t& info = infos[j];
                if (info.id != ids[i]) continue;
                DisplayMode mode{info.width, info.height, bitsPerPel_, Rate(info), false};
                bool seen = false;
                for (const OutputMode& m : modes) seen = seen || m.mode == mode;
                if (!seen) modes.push_back({mode, info.id});
            }
        }
        return modes;
    }

    // Refresh rate in whole hertz; a mode without timings (as a virtual
    // server's first mode) counts as 60.
    static uint32_t Rate(const xcb_randr_mode_info_t& info) {
        const double frame = double(info.htotal) * double(info.vtotal);
        if (info.dot_clock == 0 || frame == 0) return 60;
        return uint32_t(std::lround(double(info.dot_clock) / frame));
    }

  private:
    // Shows `state` and fits the screen to the mode: a larger screen first
    // when the mode grows past it, the mode's own size after.
    bool Show(const CrtcState& state, uint16_t width, uint16_t height) {
        auto resources = Own(xcb_randr_get_screen_resources_current_reply(
            connection_, xcb_randr_get_screen_resources_current(connection_, root_), nullptr));
        auto geometry =
            Own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
        if (!resources || !geometry) return false;
        const int right = state.x + width, bottom = state.y + height;
        if (right > geometry->width || bottom > geometry->height)
            ResizeScreen(std::max<int>(right, geometry->width),
                         std::max<int>(bottom, geometry->height));
        auto set = Own(xcb_randr_set_crtc_config_reply(
            connection_,
            xcb_randr_set_crtc_config(connection_, state.crtc, XCB_CURRENT_TIME,
                                      resources->config_timestamp, state.x, state.y, state.mode,
                                      state.rotation, uint32_t(state.outputs.size()),
                                      state.outputs.data()),
            nullptr));
        if (!set || set->status != XCB_RANDR_SET_CONFIG_SUCCESS) return false;
        ResizeScreen(right, bottom);
        return true;
    }

    // Sets the screen's size, its millimetres at 96 pixels per inch.
    void ResizeScreen(int width, int height) {
        const auto mm = [](int pixels) { return uint32_t(std::lround(pixels * 25.4 / 96)); };
        xcb_request_check(connection_, xcb_randr_set_screen_size_checked(
                                           connection_, root_, uint16_t(width), uint16_t(height),
                                           mm(width), mm(height)));
    }

    xcb_connection_t* const connection_;
    const xcb_window_t root_;
    const xcb_randr_output_t output_;
    const uint32_t bitsPerPel_;
    const CrtcState original_;
    std::mutex mutex_;
    bool switched_ = false;  // guarded by mutex_
};

// The output whose modes the platform shows: the primary one, else the
// first with a lit CRTC. XCB_NONE when RandR is missing or nothing is lit.
xcb_randr_output_t ChooseOutput(xcb_connection_t* connection, xcb_window_t root) {
    auto version = Own(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 3), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 3)) return XCB_NONE;
    auto primary = Own(xcb_randr_get_output_primary_reply(
        connection, xcb_randr_get_output_primary(connection, root), nullptr));
    if (primary && primary->output != XCB_NONE && ReadCrtc(connection, primary->output))
        return primary->output;
    auto resources = Own(xcb_randr_get_screen_resources_current_reply(
        connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
    if (!resources) return XCB_NONE;
    const xcb_randr_output_t* outputs =
        xcb_randr_get_screen_resources_current_outputs(resources.get());
    for (int i = 0; i < xcb_randr_get_screen_resources_current_outputs_length(resources.get()); ++i)
        if (ReadCrtc(connection, outputs[i])) return outputs[i];
    return XCB_NONE;
}

// The signals that put the mode back, and their actions before ours.
constexpr int kRestoreSignals[] = {SIGINT, SIGTERM};

struct State {
    std::shared_ptr<RandrModes> modes;
    int pipe[2] = {-1, -1};  // the handler writes, the watcher reads
    std::thread watcher;
    struct sigaction previous[2] = {};
    bool handled[2] = {false, false};  // our handler is installed for the signal
};

State* g_state = nullptr;           // set by Start, cleared by Stop
std::atomic<int> g_signalPipe{-1};  // the pipe's writing end while the handler is installed

void OnSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (const int fd = g_signalPipe.load(); fd >= 0) (void)!::write(fd, &number, 1);
    errno = saved;
}

// Waits for a signal's number (0: Stop asks it to end). For a signal, puts
// the mode back and lets the signal's default action end the process.
void Watch(State* state) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        unsigned char number = 0;
        const ssize_t n = ::read(state->pipe[0], &number, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || number == 0) return;
        state->modes->Restore();
        ::signal(number, SIG_DFL);
        ::kill(::getpid(), number);
    }
}

void InstallHandlers(State& state) {
    for (size_t i = 0; i < std::size(kRestoreSignals); ++i) {
        struct sigaction current = {};
        sigaction(kRestoreSignals[i], nullptr, &current);
        // A program's own handler, or an ignored signal, is left as it is.
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
        struct sigaction action = {};
        action.sa_handler = &OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        state.handled[i] = sigaction(kRestoreSignals[i], &action, &state.previous[i]) == 0;
    }
}

void RemoveHandlers(State& state) {
    for (size_t i = 0; i < std::size(kRestoreSignals); ++i) {
        if (!state.handled[i]) continue;
        struct sigaction current = {};
        sigaction(kRestoreSignals[i], nullptr, &current);
        // Put the old action back only where ours is still the one in place.
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == &OnSignal)
            sigaction(kRestoreSignals[i], &state.previous[i], nullptr);
    }
}

}  // namespace

bool StartDisplayModes(const DisplayLink& link) {
    const xcb_window_t root = link.screen->root;
    const xcb_randr_output_t output = ChooseOutput(link.connection, root);
    if (output == XCB_NONE) return false;
    std::optional<CrtcState> original = ReadCrtc(link.connection, output);
    if (!original) return false;
    auto state = std::make_unique<State>();
    if (::pipe2(state->pipe, O_CLOEXEC) != 0) return false;
    const uint32_t bits = link.screen->root_depth == 24 ? 32 : link.screen->root_depth;
    state->modes = std::make_shared<RandrModes>(link.connection, root, output, bits, *original);
    SetDisplayBackend(state->modes);
    state->watcher = std::thread(&Watch, state.get());
    g_signalPipe = state->pipe[1];
    InstallHandlers(*state);
    g_state = state.release();
    return true;
}

void StopDisplayModes() {
    std::unique_ptr<State> state(g_state);
    g_state = nullptr;
    if (!state) return;
    RemoveHandlers(*state);
    const unsigned char stop = 0;
    (void)!::write(state->pipe[1], &stop, 1);
    state->watcher.join();
    g_signalPipe = -1;
    SetDisplayBackend(nullptr);
    state->modes->Restore();
    ::close(state->pipe[0]);
    ::close(state->pipe[1]);
}

}  // namespace platform::x11
