// A stand-in for the thread control, registered under its programmatic name
// "Skein.Thread" in the tests that need a CreateThread the real control never
// gives: it answers every CreateThread with the identifier in
// $STANDIN_THREAD_ID (0 when unset), makes no worker, raises ThreadDone at
// once for every StopThread, and records each call
// of its methods as a line "<method> <nThreadID> <second argument>" in
// "<platform root>/standin-calls.txt". Its interfaces are the real one's,
// from the control's own description.
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/events.h"
#include "host/module.h"
#include "platform/paths.h"
#include "skein/thread_info.h"

namespace {

using namespace host;

const GUID kLibId = Guid("{0F7B52E1-8D1C-4E9B-A7C4-3B5E2D9F6A01}");
const GUID kClsid = Guid("{0F7B52E1-8D1C-4E9B-A7C4-3B5E2D9F6A03}");

void Record(const char* method, int32_t id, int32_t second) {
    std::ofstream(platform::PlatformRoot() + "/standin-calls.txt", std::ios::app)
        << method << ' ' << id << ' ' << second << '\n';
}

class StandIn : public DualObject<StandIn, skein::IThread, IConnectionPointContainer> {
  public:
    StandIn() : events_(MakeObject<ConnectionPoint>(skein::ThreadEvents(), 1)) {}
    ~StandIn() override { events_->DisconnectAll(); }

    static const InterfaceInfo& Interface() { return skein::ThreadInterface<StandIn>(); }
    static const CoClassInfo* ClassInfo();

    void PauseThread(int32_t nThreadID) override { Record("PauseThread", nThreadID, 0); }
    void ResumeThread(int32_t nThreadID) override { Record("ResumeThread", nThreadID, 0); }
    void ThreadPriority(int32_t nThreadID, int16_t nLevel) override {
        Record("ThreadPriority", nThreadID, nLevel);
    }
    WithStatus<int32_t> CreateThread(bool, int16_t, int32_t nRetCode, int32_t, bool, int32_t,
                                     int32_t, int32_t& nResult) override {
        const char* id = std::getenv("STANDIN_THREAD_ID");
        int32_t nThreadID = id ? std::atoi(id) : 0;
        Record("CreateThread", nThreadID, nRetCode);
        nResult = 0;
        return {S_OK, nThreadID};
    }
    int32_t LoopThread(int32_t nThreadID, int32_t FuncAdd) override {
        Record("LoopThread", nThreadID, FuncAdd);
        return 0;
    }
    // Reports the end at once, as a worker that was waiting would.
    int32_t StopThread(int32_t nThreadID, bool bIgnoreMsgQueue) override {
        Record("StopThread", nThreadID, bIgnoreMsgQueue ? -1 : 0);
        Variant done[] = {Variant(nThreadID), Variant(int32_t{0})};
        events_->Fire(2, done);
        return 0;
    }
    WithStatus<int32_t> ModifyThread(int32_t nThreadID, bool bToggleState, int32_t, int32_t,
                                     int32_t) override {
        Record("ModifyThread", nThreadID, bToggleState ? -1 : 0);
        return {S_OK, 0};
    }

    HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (iid != skein::ThreadEvents().iid) return CONNECT_E_NOCONNECTION;
        events_->AddRef();
        *point = events_.get();
        return S_OK;
    }

  private:
    ComPtr<ConnectionPoint> events_;
};

const TypeLibInfo& Library() {
    static const CoClassInfo standIn{
        .name = u"Thread",
        .clsid = kClsid,
        .help = u"Stand-in Thread Class",
        .defaultInterface = &StandIn::Interface(),
        .defaultSource = &skein::ThreadEvents(),
        .control = true,
    };
    static const TypeLibInfo lib{
        .name = u"StandInLib",
        .libid = kLibId,
        .help = u"Stand-in Type Library",
        .interfaces = {&StandIn::Interface(), &skein::ThreadEvents()},
        .classes = {&standIn},
    };
    return lib;
}

const CoClassInfo* StandIn::ClassInfo() {
    return Library().classes[0];
}

// Registers the class only: the stand-in's type library stays unregistered.
Module& TheModule() {
    static Module module = SingleClassModule<StandIn>(
        KeysOf(
            *Library().classes[0], nullptr,
            {.progId = "Skein.Thread", .name = "Stand-in Thread Class", .threadingModel = "Both"}),
        nullptr);
    return module;
}

}  // namespace

HOST_EXPORT_MODULE(TheModule)
