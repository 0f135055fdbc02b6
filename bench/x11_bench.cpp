// Forms in real windows on an X server the program starts itself (Xvfb,
// through the display tests' fixture), each against what a plain X program
// does with its own connection:
//  - a frame of a form whose 1,000-line list box scrolls by one line every
//    frame, ending when the server has the pixels (a round trip after the
//    paint), against putting an image as large as the list box (MIT-SHM
//    where the server offers it, as the backend does, PutImage otherwise)
//    followed by the same round trip. (The backend itself waits for the
//    server before it writes a frame over the last one's shared image, so
//    its frames never run ahead of the server by more than one.) The goal is at least 0.8 times the
//    plain frames per second, so at most 1.25 times its time per frame;
//  - a synthetic click (XTest) on a command button until its Click handler
//    runs, against the same click on a plain window until its
//    ButtonRelease event arrives (the button clicks on the release). Goal:
//    at most twice the time.
// Without Xvfb every benchmark skips with a message and the program exits 0.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/x11/tests/x_client.h"
#include "platform/x11/tests/x_server.h"
#include "ratio.h"
#include "runtime/controls.h"
#include "runtime/form.h"

namespace {

using platform::x11::testing::XClient;
using platform::x11::testing::XServer;

constexpr int kTwips = 15;                          // twips to the pixel on the fixture's screen
constexpr int kListWidth = 600, kListHeight = 440;  // pixels
constexpr int kLines = 1000;
constexpr uint32_t kWait = 5000;             // milliseconds any one step may take
constexpr int kPlainX = 700, kPlainY = 500;  // the plain window, clear of the forms

// The benchmarks' server; its display is empty when Xvfb did not start.
std::unique_ptr<XServer> g_server;

bool HaveServer(benchmark::State& state) {
    if (g_server && !g_server->Display().empty()) return true;
    state.SkipWithError("no X server: Xvfb is not installed or did not start");
    return false;
}

// Presses and releases the first pointer button where the pointer is, as a
// person's click arrives, and sends both at once.
void FakeClick(xcb_connection_t* c, xcb_window_t root) {
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(c);
}

// A plain input-output window of the benchmark's own connection, mapped at
// (x, y) with the events of `mask`; waits until the server has mapped it.
xcb_window_t PlainWindow(XClient& x, int left, int top, int width, int height, uint32_t mask) {
    xcb_connection_t* c = x.Connection();
    xcb_window_t id = xcb_generate_id(c);
    const uint32_t values[] = {1, mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, x.Root(), int16_t(left), int16_t(top),
                      uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, id);
    xcb_flush(c);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(e);
        if (mapped) break;
    }
    return id;
}

// A form whose list box of kLines lines fills it, shown on the server;
// null (the benchmark skipped) when the server never shows it.
std::unique_ptr<runtime::Form> ListForm(benchmark::State& state, runtime::ListBox*& list) {
    auto form = std::make_unique<runtime::Form>(u"ListFrames");
    form->Move(0, 0, (kListWidth + 40) * kTwips, (kListHeight + 60) * kTwips);
    list = form->Add<runtime::ListBox>(u"List1").value();
    list->Move(0, 0, kListWidth * kTwips, kListHeight * kTwips);
    for (int i = 0; i < kLines; ++i) {
        host::Status added =
            list->AddItem(u"Line " + std::u16string(1, char16_t(u'A' + i % 26)) +
                          u" of the list, " + std::u16string(size_t(i % 40), u'.'));
        if (!added) {
            state.SkipWithError("the list box refused a line");
            return nullptr;
        }
    }
    form->Show();
    if (!platform::PumpMessagesUntil(
            [&] { return XClient::WindowOf(form->hWnd()) != 0 && XClient::PixelBytesSent() > 0; },
            kWait)) {
        state.SkipWithError("the server never showed the form");
        return nullptr;
    }
    return form;
}

void BM_FormListFrame(benchmark::State& state) {
    if (!HaveServer(state)) return;
    XClient x;
    runtime::ListBox* list = nullptr;
    std::unique_ptr<runtime::Form> form = ListForm(state, list);
    if (!form) return;
    const int32_t lastTop = kLines - list->VisibleRows();
    int32_t top = 0;
    uint64_t sentBefore = XClient::PixelBytesSent();
    for (auto _ : state) {
        top = top + 1 < lastTop ? top + 1 : 0;
        list->SetTopIndex(top);
        platform::PumpWaitingMessages();  // the paint: the picture, the changes to the server
        x.Sync();
    }
    uint64_t sent = XClient::PixelBytesSent() - sentBefore;
    if (sent == 0) state.SkipWithError("the frames sent no pixels");
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes/frame"] = double(sent) / double(std::max<int64_t>(1, state.iterations()));
}

void BM_PlainPutFrame(benchmark::State& state) {
    if (!HaveServer(state)) return;
    XClient x;
    xcb_connection_t* c = x.Connection();
    xcb_window_t window = PlainWindow(x, 0, 0, kListWidth, kListHeight, 0);
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    // Two different frames, as the list's two neighbouring pictures differ.
    const size_t pixels = size_t(kListWidth) * kListHeight;
    std::vector<uint32_t> frames[2] = {std::vector<uint32_t>(pixels),
                                       std::vector<uint32_t>(pixels)};
    for (size_t i = 0; i < pixels; ++i) {
        frames[0][i] = (i / 7) % 3 ? 0xFFFFFFu : 0x000000u;
        frames[1][i] = (i / 5) % 3 ? 0xFFFFFFu : 0x000080u;
    }
    // The shared-memory image, when the server offers MIT-SHM.
    uint32_t segment = 0;
    uint32_t* shared = nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (shm != nullptr && shm->present) {
        int id = ::shmget(IPC_PRIVATE, pixels * 4, IPC_CREAT | 0600);
        void* memory = id >= 0 ? ::shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (memory != reinterpret_cast<void*>(-1)) {
            segment = xcb_generate_id(c);
            xcb_generic_error_t* error =
                xcb_request_check(c, xcb_shm_attach_checked(c, segment, id, 0));
            if (error == nullptr) {
                shared = static_cast<uint32_t*>(memory);
            } else {
                std::free(error);
                ::shmdt(memory);
            }
        }
        if (id >= 0) ::shmctl(id, IPC_RMID, nullptr);
    }
    // Plain PutImage goes in bands of rows that fit a request.
    const uint32_t maxRequest = xcb_get_maximum_request_length(c) * 4;
    const int rowsPerRequest = std::max(1, int((maxRequest - 64) / (kListWidth * 4)));
    int next = 0;
    for (auto _ : state) {
        const std::vector<uint32_t>& frame = frames[next];
        next ^= 1;
        if (shared != nullptr) {
            std::memcpy(shared, frame.data(), pixels * 4);
            xcb_shm_put_image(c, window, gc, kListWidth, kListHeight, 0, 0, kListWidth, kListHeight,
                              0, 0, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
        } else {
            for (int top = 0; top < kListHeight; top += rowsPerRequest) {
                int rows = std::min(rowsPerRequest, kListHeight - top);
                xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, kListWidth, uint16_t(rows),
                              0, int16_t(top), 0, 24, uint32_t(kListWidth * rows * 4),
                              reinterpret_cast<const uint8_t*>(frame.data() + top * kListWidth));
            }
        }
        x.Sync();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(shared != nullptr ? "MIT-SHM" : "PutImage");
    if (shared != nullptr) {
        xcb_shm_detach(c, segment);
        ::shmdt(shared);
    }
    xcb_destroy_window(c, window);
    x.Sync();
}

void BM_FormButtonClick(benchmark::State& state) {
    if (!HaveServer(state)) return;
    XClient x;
    runtime::Form form(u"Clicks");
    form.Move(0, 0, 4800, 3600);
    auto* button = form.Add<runtime::CommandButton>(u"Command1").value();
    button->Move(240, 240, 1200, 480);
    int64_t clicks = 0;
    button->events.Click = [&] { ++clicks; };
    form.Show();
    xcb_window_t id = 0;
    if (!platform::PumpMessagesUntil(
            [&] {
                return (id = XClient::WindowOf(form.hWnd())) != 0 && XClient::PixelBytesSent() > 0;
            },
            kWait)) {
        state.SkipWithError("the server never showed the form");
        return;
    }
    platform::RECT window = x.Geometry(id);
    platform::POINT origin = form.ClientOriginPixels();
    platform::RECT r = button->PixelRect();
    x.MovePointer(window.left + origin.x + (r.left + r.right) / 2,
                  window.top + origin.y + (r.top + r.bottom) / 2);
    // Clicks once untimed, so that the pointer's arrival is handled too.
    auto click = [&] {
        const int64_t before = clicks;
        FakeClick(x.Connection(), x.Root());
        return platform::PumpMessagesUntil([&] { return clicks > before; }, kWait);
    };
    if (!click()) {
        state.SkipWithError("the click never reached the button");
        return;
    }
    for (auto _ : state) {
        if (!click()) {
            state.SkipWithError("the click never reached the button");
            return;
        }
    }
}

void BM_PlainWindowClick(benchmark::State& state) {
    if (!HaveServer(state)) return;
    XClient x;
    xcb_connection_t* c = x.Connection();
    xcb_window_t window = PlainWindow(x, kPlainX, kPlainY, 200, 100,
                                      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE);
    x.MovePointer(kPlainX + 100, kPlainY + 50);
    for (auto _ : state) {
        FakeClick(c, x.Root());
        bool released = false;
        while (!released) {
            xcb_generic_event_t* e = xcb_wait_for_event(c);
            if (e == nullptr) {
                state.SkipWithError("the connection broke");
                return;
            }
            released = (e->response_type & 0x7f) == XCB_BUTTON_RELEASE;
            std::free(e);
        }
    }
    xcb_destroy_window(c, window);
    x.Sync();
}

BENCHMARK(BM_FormListFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PlainPutFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FormButtonClick)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_PlainWindowClick)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// True when a program of this name is on PATH.
bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (OnPath("Xvfb")) {
        g_server = std::make_unique<XServer>(1280, 1024, /*windowManager=*/false);
        // The platform's display backend starts on the first form shown,
        // on the server DISPLAY names.
        ::setenv("DISPLAY", g_server->Display().c_str(), 1);
        ::unsetenv("DESKSUITE_HEADLESS");
    } else {
        std::printf("x11_bench: Xvfb is not installed; the benchmarks skip\n");
    }
    int result = bench::RunWithRatios(argc, argv,
                                      {{"BM_FormListFrame/process_time/real_time",
                                        "BM_PlainPutFrame/process_time/real_time", 1.25},
                                       {"BM_FormButtonClick/process_time/real_time",
                                        "BM_PlainWindowClick/process_time/real_time", 2.0}});
    return result;
}
