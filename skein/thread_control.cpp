// The Thread control: its dual interface IThread (late bound through
// IDispatch, early bound through skein/ithread.h), its event interface
// _SkeinEvent with a connection point for one sink, its lifecycle (the
// thread table and the process-wide timer window), its registration, and
// the library's four entry points.
//
// Threads: the methods run on the host's thread; the connection point
// guards its sink with its own mutex; events are raised on the workers.
#include <vector>

#include "host/control.h"
#include "host/events.h"
#include "host/module.h"
#include "platform/gfx/gdi.h"
#include "skein/thread_info.h"
#include "skein/thread_table.h"
#include "skein/timer_window.h"

namespace skein {

namespace {

using namespace host;

const GUID kLibId = Guid("{9C3D4904-42A8-4BCB-80F5-9A18B5EC1A02}");
const GUID kClsid = Guid("{66D801AA-559B-44BC-875B-318D4E671317}");

// The control's picture in a designer: a light grey field with the 32 by 32
// pictogram of the library (three threads on a spool) at its top-left
// corner. The control draws nothing else and has no window of its own.
void DrawDesignPicture(platform::HDC dc, const Rect& bounds) {
    using namespace platform;
    FillRect(dc, RECT{bounds.left, bounds.top, bounds.right, bounds.bottom},
             static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    const int x = bounds.left, y = bounds.top;
    HBRUSH spool = CreateSolidBrush(RGB(128, 64, 0));
    FillRect(dc, RECT{x + 4, y + 2, x + 28, y + 6}, spool);  // the spool's ends
    FillRect(dc, RECT{x + 4, y + 26, x + 28, y + 30}, spool);
    FillRect(dc, RECT{x + 14, y + 6, x + 18, y + 26}, spool);  // its core
    DeleteObject(spool);
    const COLORREF threads[] = {RGB(192, 0, 0), RGB(0, 128, 0), RGB(0, 0, 192)};
    for (int i = 0; i < 3; ++i) {
        HBRUSH thread = CreateSolidBrush(threads[i]);
        FillRect(dc, RECT{x + 7, y + 8 + 6 * i, x + 25, y + 12 + 6 * i}, thread);
        DeleteObject(thread);
    }
}

class Thread : public DualObject<Thread, IThread, IConnectionPointContainer, IControl> {
  public:
    Thread()
        : events_(MakeObject<ConnectionPoint>(ThreadEvents(), 1)),
          timerBlock_(timer_window::Attach()),
          table_(std::make_unique<ThreadTable>(timerBlock_)) {}

    ~Thread() override {
        table_.reset();  // the teardown: every worker and the collector end
        timer_window::Detach(timerBlock_);
        events_->DisconnectAll();
    }

    static const InterfaceInfo& Interface() { return ThreadInterface<Thread>(); }
    static const CoClassInfo* ClassInfo();

    void PauseThread(int32_t nThreadID) override { table_->Pause(nThreadID); }
    void ResumeThread(int32_t nThreadID) override { table_->Resume(nThreadID); }
    void ThreadPriority(int32_t nThreadID, int16_t nLevel) override {
        table_->Priority(nThreadID, nLevel);
    }

    WithStatus<int32_t> CreateThread(bool bProtected, int16_t nPriority, int32_t nRetCode,
                                     int32_t FuncAdd, bool bRecursive, int32_t nAutoCallInterval,
                                     int32_t AutoFuncAdd, int32_t& nResult) override {
        std::vector<ComPtr<IDispatch>> sinks = events_->Sinks();
        CreateArguments arguments{bProtected, nPriority,         nRetCode,   FuncAdd,
                                  bRecursive, nAutoCallInterval, AutoFuncAdd};
        WithStatus<int32_t> made;
        made.status = table_->Create(arguments, sinks.empty() ? nullptr : sinks.front(),
                                     &made.value, &nResult);
        return made;
    }

    int32_t LoopThread(int32_t nThreadID, int32_t FuncAdd) override {
        table_->Loop(nThreadID, FuncAdd);
        return 0;
    }

    int32_t StopThread(int32_t nThreadID, bool bIgnoreMsgQueue) override {
        table_->Stop(nThreadID, bIgnoreMsgQueue);
        return 0;
    }

    WithStatus<int32_t> ModifyThread(int32_t nThreadID, bool bToggleState, int32_t FuncAdd,
                                     int32_t nNewInterval, int32_t AutoFuncAdd) override {
        WithStatus<int32_t> result;
        result.status = table_->Modify(nThreadID, bToggleState, FuncAdd, nNewInterval, AutoFuncAdd,
                                       &result.value);
        return result;
    }

    // IControl: invisible at run time, so no window; the designer gets the
    // picture.
    void SetSite(IControlSite*) override {}
    platform::HWND Window() override { return nullptr; }
    void OnAmbientChanged(DISPID) override {}
    void Paint(platform::HDC dc, const Rect& bounds) override { DrawDesignPicture(dc, bounds); }
    void Resize(int32_t, int32_t) override {}
    void Show(bool) override {}

    HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (iid != ThreadEvents().iid) return CONNECT_E_NOCONNECTION;
        events_->AddRef();
        *point = events_.get();
        return S_OK;
    }

  private:
    ComPtr<ConnectionPoint> events_;
    const int timerBlock_;
    std::unique_ptr<ThreadTable> table_;
};

const TypeLibInfo& Library() {
    static const CoClassInfo thread{
        .name = u"Thread",
        .clsid = kClsid,
        .help = u"Skein v3.0 Thread Class",
        .defaultInterface = &Thread::Interface(),
        .defaultSource = &ThreadEvents(),
        .control = true,
    };
    static const TypeLibInfo lib{
        .name = u"SKEINLib",
        .libid = kLibId,
        .majorVersion = 3,
        .help = u"Skein 3.0 Type Library",
        .interfaces = {&Thread::Interface(), &ThreadEvents()},
        .classes = {&thread},
    };
    return lib;
}

const CoClassInfo* Thread::ClassInfo() {
    return Library().classes[0];
}

Module& TheModule() {
    // Unregistering leaves the type library registered.
    static Module module = SingleClassModule<Thread>(
        Library(),
        {
            .progId = "Skein.Thread",
            .name = "Skein v3.0 Thread Class",
            .threadingModel = "Both",
            .insertable = true,
            // Set client site first, invisible at run time, activate when
            // visible, inside-out, cannot link inside, recompose on resize.
            .miscStatus = "132497",
            .toolboxBitmap = 1,
        },
        TypeLibOnUnregister::Keep);
    return module;
}

}  // namespace

}  // namespace skein

HOST_EXPORT_MODULE(skein::TheModule)
