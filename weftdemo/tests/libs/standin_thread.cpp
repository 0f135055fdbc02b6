// A stand-in for the thread control, registered under its programmatic name
// "Skein.Thread" in the tests that need a CreateThread the real control never
// gives: it answers every CreateThread with the identifier in
// $STANDIN_THREAD_ID (0 when unset), makes no worker, raises ThreadDone at
// once for every StopThread, and records each call
// of its methods as a line "<method> <nThreadID> <second argument>" in
// "<platform root>/standin-calls.txt". Its event interface is the real one's.
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/events.h"
#include "host/interface_builder.h"
#include "host/module.h"
#include "platform/paths.h"

namespace {

using namespace host;

const GUID kLibId = Guid("{0F7B52E1-8D1C-4E9B-A7C4-3B5E2D9F6A01}");
const GUID kIid = Guid("{0F7B52E1-8D1C-4E9B-A7C4-3B5E2D9F6A02}");
const GUID kEventsIid = Guid("{5A8FCAA9-D03F-4A14-961A-09AB58F83B1C}");
const GUID kClsid = Guid("{0F7B52E1-8D1C-4E9B-A7C4-3B5E2D9F6A03}");

const InterfaceInfo& Events() {
    static const InterfaceInfo info =
        InterfaceBuilder<void>(u"_SkeinEvent", kEventsIid, kSource, u"Skein event interface")
            .Event(u"ThreadFunc", 1,
                   {{Arg(u"nThreadID"), VT_I4}, {Arg(u"nResult"), VT_I4 | VT_BYREF}})
            .Event(u"ThreadDone", 2, {{Arg(u"nThreadID"), VT_I4}, {Arg(u"retval"), VT_I4}})
            .Build();
    return info;
}

void Record(const char* method, int32_t id, int32_t second) {
    std::ofstream(platform::PlatformRoot() + "/standin-calls.txt", std::ios::app)
        << method << ' ' << id << ' ' << second << '\n';
}

class StandIn : public DispatchObject<StandIn, IConnectionPointContainer> {
  public:
    StandIn() : events_(MakeObject<ConnectionPoint>(Events(), 1)) {}
    ~StandIn() override { events_->DisconnectAll(); }

    static const InterfaceInfo& Interface();
    static const CoClassInfo* ClassInfo();

    int32_t CreateThread(bool, int16_t, int32_t nRetCode, int32_t, bool, int32_t, int32_t) {
        const char* id = std::getenv("STANDIN_THREAD_ID");
        int32_t nThreadID = id ? std::atoi(id) : 0;
        Record("CreateThread", nThreadID, nRetCode);
        return nThreadID;
    }
    int32_t LoopThread(int32_t nThreadID, int32_t FuncAdd) {
        Record("LoopThread", nThreadID, FuncAdd);
        return 0;
    }
    // Reports the end at once, as a worker that was waiting would.
    int32_t StopThread(int32_t nThreadID, bool bIgnoreMsgQueue) {
        Record("StopThread", nThreadID, bIgnoreMsgQueue ? -1 : 0);
        Variant done[] = {Variant(nThreadID), Variant(int32_t{0})};
        events_->Fire(2, done);
        return 0;
    }
    int32_t ModifyThread(int32_t nThreadID, bool bToggleState, int32_t, int32_t, int32_t) {
        Record("ModifyThread", nThreadID, bToggleState ? -1 : 0);
        return 0;
    }

    HRESULT FindConnectionPoint(const GUID& iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (iid != kEventsIid) return CONNECT_E_NOCONNECTION;
        events_->AddRef();
        *point = events_.get();
        return S_OK;
    }

  private:
    ComPtr<ConnectionPoint> events_;
};

const InterfaceInfo& StandIn::Interface() {
    static const InterfaceInfo info =
        InterfaceBuilder<StandIn>(u"IThread", kIid, kDual, u"stand-in IThread")
            .Method(
                u"CreateThread", 5, &StandIn::CreateThread,
                {Arg(u"bProtected", Variant(true)), Arg(u"nPriority", Variant(int16_t{2})),
                 Arg(u"nRetCode", Variant(int32_t{0})), Arg(u"FuncAdd", Variant(int32_t{0})),
                 Arg(u"bRecursive", Variant(false)), Arg(u"nAutoCallInterval", Variant(int32_t{0})),
                 Arg(u"AutoFuncAdd", Variant(int32_t{0}))},
                u"method CreateThread")
            .Method(u"LoopThread", 6, &StandIn::LoopThread,
                    {Arg(u"nThreadID"), Arg(u"FuncAdd", Variant(int32_t{0}))}, u"method LoopThread")
            .Method(u"StopThread", 7, &StandIn::StopThread,
                    {Arg(u"nThreadID"), Arg(u"bIgnoreMsgQueue", Variant(false))},
                    u"method StopThread")
            .Method(
                u"ModifyThread", 8, &StandIn::ModifyThread,
                {Arg(u"nThreadID"), Arg(u"bToggleState", Variant(false)),
                 Arg(u"FuncAdd", Variant(int32_t{0})), Arg(u"nNewInterval", Variant(int32_t{0})),
                 Arg(u"AutoFuncAdd", Variant(int32_t{0}))},
                u"method ModifyThread")
            .Build();
    return info;
}

const TypeLibInfo& Library() {
    static const CoClassInfo standIn{
        .name = u"Thread",
        .clsid = kClsid,
        .help = u"Stand-in Thread Class",
        .defaultInterface = &StandIn::Interface(),
        .defaultSource = &Events(),
        .control = true,
    };
    static const TypeLibInfo lib{
        .name = u"StandInLib",
        .libid = kLibId,
        .help = u"Stand-in Type Library",
        .interfaces = {&StandIn::Interface(), &Events()},
        .classes = {&standIn},
    };
    return lib;
}

const CoClassInfo* StandIn::ClassInfo() {
    return Library().classes[0];
}

const ClassKeys& Keys() {
    static const ClassKeys keys{
        .clsid = kClsid,
        .name = "Stand-in Thread Class",
        .progId = "Skein.Thread",
        .versionIndependentProgId = "Skein.Thread",
        .threadingModel = "Both",
    };
    return keys;
}

Module& TheModule() {
    static Module module = SingleClassModule<StandIn>(Keys(), nullptr);
    return module;
}

}  // namespace

HOST_EXPORT_MODULE(TheModule)
