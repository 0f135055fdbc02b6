// The Thread control as a host uses it: registered with the registration
// tool, created as "Skein.Thread" through the registry, called through its
// dispatch interface, with a C++ event sink connected to its connection
// point. Every test runs against both builds of the library. Timers run on
// an injected clock; every wait has a watchdog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/classes.h"
#include "host/conformance/conformance.h"
#include "host/control.h"
#include "host/events.h"
#include "host/interface_builder.h"
#include "host/tests/probe_fixture.h"
#include "platform/addr_of.h"
#include "platform/gfx/gdi.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "runtime/tests/golden.h"
#include "skein/ithread.h"

namespace {

using namespace host;
using platform::AddrOf;
using platform::HostFunction;

// Milliseconds a wait may last before its test fails. It has to exceed the 7500 ms that destroying
// an object waits for a stuck worker.
constexpr int kWatchdogMs = 10'000;
constexpr DISPID kThreadFunc = 1;
constexpr DISPID kThreadDone = 2;
// Expected fault codes are this base plus flags: 1 for an automatic call, 2 for a function that
// came with the message, 4 for recursive mode. A function run by LoopThread in recursive mode
// therefore gives kFault + 6, and a timer tick that brings its own function gives kFault + 3.
constexpr int32_t kFault = 0x7FFFFFF0;
const GUID kEventsIid = Guid("{5A8FCAA9-D03F-4A14-961A-09AB58F83B1C}");

// The clock every timer in these tests runs on, moved by hand. It is atomic because threads other
// than the test's may read it. It is not reset between tests, so a test may rely on the distance
// it advances but not on an absolute value.
std::atomic<uint64_t> g_now{5'000'000};

// What a sink saw: every ThreadDone in order, and ThreadFunc counts per
// worker (a recursive worker raises very many).
class Recorder {
  public:
    // How a ThreadFunc handler answers for a worker; set before any worker
    // of the test starts. Returns the value written to nResult.
    std::function<int32_t(int32_t id)> threadFunc = [](int32_t) { return 0; };

    // Runs on the worker's own thread. The count goes up after the handler has answered, so Funcs
    // gives finished deliveries, and a worker held inside its handler is not counted yet.
    void OnThreadFunc(int32_t id, const Variant& nResult) {
        // Called before the lock is taken: a handler may block at a Gate, and the test thread must
        // still be able to read the record meanwhile.
        int32_t answer = threadFunc(id);
        // An answer of 0 is not written back, so nResult keeps what the control put there. Any
        // other answer goes through the by-reference argument and can end the worker if it equals
        // its nRetCode.
        if (answer != 0) {
            EXPECT_TRUE(nResult.AssignThrough(Variant(answer)));
        }
        std::lock_guard lock(mutex_);
        ++funcs_[id];
        changed_.notify_all();
    }
    void OnThreadDone(int32_t id, int32_t value) {
        std::lock_guard lock(mutex_);
        done_.push_back({id, value});
        changed_.notify_all();
    }

    int Funcs(int32_t id) {
        std::lock_guard lock(mutex_);
        // The index operator adds a zero entry for a worker not seen yet, so even this read
        // changes the map and needs the lock.
        return funcs_[id];
    }
    std::vector<std::pair<int32_t, int32_t>> Done() {
        std::lock_guard lock(mutex_);
        // Gives a copy, so callers can walk the list while workers go on appending to the
        // original.
        return done_;
    }
    std::vector<int32_t> DoneValuesOf(int32_t id) {
        std::vector<int32_t> values;
        // Works on the copy from Done, which takes and releases the mutex itself. Locking here as
        // well would deadlock, since the mutex is not recursive.
        for (auto [who, value] : Done())
            if (who == id) values.push_back(value);
        return values;
    }
    bool WaitFuncs(int32_t id, int atLeast) {
        std::unique_lock lock(mutex_);
        // Asks for at least the count, not exactly it, because a recursive worker may run past the
        // number before this thread wakes. The result is false when the watchdog ran out.
        return changed_.wait_for(lock, std::chrono::milliseconds(kWatchdogMs),
                                 [&] { return funcs_[id] >= atLeast; });
    }
    // Waits for a ThreadDone of `id` among those after the first `from`.
    bool WaitDoneAfter(int32_t id, size_t from) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(kWatchdogMs), [&] {
            // Starting at `from` keeps an older ThreadDone of the same number from satisfying the
            // wait, since identifiers are used again once a worker has ended.
            for (size_t i = from; i < done_.size(); ++i)
                if (done_[i].first == id) return true;
            return false;
        });
    }
    // The count covers the recorder's whole life, including earlier workers that had the same
    // identifier. A test that may meet a reused number has to add the endings it already knows of.
    bool WaitDone(int32_t id, size_t count = 1) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(kWatchdogMs), [&] {
            size_t seen = 0;
            for (auto& [who, value] : done_) seen += who == id;
            return seen >= count;
        });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int32_t, int> funcs_;
    std::vector<std::pair<int32_t, int32_t>> done_;
};

// A one-shot barrier a handler or host function waits at: Arm, then the
// worker that reaches Pass blocks until Open.
class Gate {
  public:
    void Arm() { armed_ = true; }
    void Pass() {
        // The exchange lets just one caller through to the wait. Later callers, and callers at a
        // gate that was not armed, return at once, so Pass can stand in a handler that runs over
        // and over.
        if (!armed_.exchange(false)) return;
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        // The wait is bounded, so a worker goes on after the watchdog time even if a failed test
        // returned without calling Open.
        changed_.wait_for(lock, std::chrono::milliseconds(kWatchdogMs), [&] { return open_; });
    }
    bool WaitEntered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(kWatchdogMs),
                                 [&] { return entered_; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        // Neither open_ nor entered_ is ever set back. A gate armed a second time would no longer
        // hold anyone, so each hold needs a Gate of its own.
        open_ = true;
        changed_.notify_all();
    }

  private:
    // Atomic because Pass looks at it before taking the mutex.
    std::atomic<bool> armed_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false, open_ = false;
};

// A host function that counts its calls.
struct Counted {
    std::atomic<int> calls{0};
    // The function holds a pointer to this object, so the object must stay in place while the
    // handle is in use. It returns 0, which would end a worker whose nRetCode is 0; the tests
    // using it create their workers with another nRetCode.
    int32_t handle = AddrOf(HostFunction([this](int32_t) {
        ++calls;
        return 0;
    }));
    // After this the handle resolves to nothing, and a worker that still called it would report a
    // fault. Workers must be finished with the function by then.
    ~Counted() { platform::ReleaseAddr(handle); }
};

// Host functions that fault for real.
int32_t ReadNull(int32_t) {
    int value;
    // Written in assembly because the compiler may assume that a null pointer is not dereferenced
    // in C++ and drop the read. The volatile keeps the load although nothing needs the value.
    asm volatile("movl 0, %0" : "=r"(value)::"memory");
    return value;
}
int32_t DivideByZero(int32_t) {
    int zero = 0, result;
    // cltd extends the sign of eax into edx, so the dividend in edx:eax is 1 and the division by
    // ecx, which is 0, raises the processor's divide error. edx is listed as changed because cltd
    // overwrites it.
    asm volatile("movl $1, %%eax\n\tcltd\n\tidivl %%ecx" : "=a"(result) : "c"(zero) : "edx");
    return result;
}
int32_t Illegal(int32_t) {
    // ud2 is the instruction x86 reserves for raising an invalid-opcode fault.
    asm volatile("ud2");
    return 0;
}
int32_t Throw(int32_t) {
    throw std::runtime_error("host function failed");
}
// A handle that resolves to nothing.
int32_t Dangling() {
    int32_t handle = AddrOf(HostFunction([](int32_t) { return 0; }));
    // Releasing the handle before handing it out gives a number that was valid once but has no
    // function behind it when the worker calls it.
    platform::ReleaseAddr(handle);
    return handle;
}

// One Thread object with a connected sink.
struct Control {
    ComPtr<IDispatch> object;
    ComPtr<EventSink> sink;
    Recorder recorder;
    uint32_t cookie = 0;

    // Connects a recording sink: an EventSink, or a sink derived from it
    // and made from the event interface and `extra`.
    template <class Sink = EventSink, class... Extra>
    void Connect(Extra... extra) {
        // The event interface comes from the object's own class information, so the handlers below
        // are matched by event name against what the library itself describes.
        auto classInfo = object.As<IProvideClassInfo>();
        ASSERT_TRUE(classInfo);
        const InterfaceInfo& events = *classInfo->GetClassInfo()->defaultSource;
        sink = MakeObject<Sink>(events, extra...);
        // The handlers are set before Advise, so no event can arrive at a sink that does not
        // record yet. They capture this Control, which must therefore not move while it is
        // connected.
        sink->On(u"ThreadFunc",
                 [this](std::span<Variant> args) { recorder.OnThreadFunc(args[0].I4(), args[1]); });
        sink->On(u"ThreadDone", [this](std::span<Variant> args) {
            recorder.OnThreadDone(args[0].I4(), args[1].I4());
        });
        Result<uint32_t> advised = Advise(object.get(), kEventsIid, sink->Unknown());
        ASSERT_TRUE(advised);
        // The cookie names this connection; Unadvise needs it to take the sink off again.
        cookie = *advised;
    }

    // Calls a method by name and gives its integer result. A failed call marks the test as failed
    // and gives -999, which is neither a worker number nor a status these tests expect.
    int32_t Call(std::u16string_view method, std::vector<Variant> args) {
        Result<Variant> r = CallMethod(object.get(), method, std::move(args));
        EXPECT_TRUE(r) << "error " << (r ? 0 : r.error().number);
        return r ? r->I4() : -999;
    }
    void CallVoid(std::u16string_view method, std::vector<Variant> args) {
        EXPECT_TRUE(CallMethod(object.get(), method, std::move(args)));
    }
    // CreateThread with the arguments given, the rest defaulted.
    int32_t Create(std::vector<Variant> args = {}) { return Call(u"CreateThread", args); }
    // Runs a marker function on the worker and waits for it: every call
    // posted before has run by then.
    // The host's thread pumps its messages meanwhile unless `pump` is false.
    void Sync(int32_t id, bool pump = true) {
        std::atomic<bool> ran{false};
        // The worker must exist: LoopThread on an unknown identifier succeeds without calling
        // anything, and this wait would then run into the watchdog.
        int32_t marker = AddrOf(HostFunction([&](int32_t) {
            ran = true;
            // The result 1073741824 matches no nRetCode used in these tests, so the marker does
            // not end the worker it runs on. Returning 0 would end workers created with the
            // default nRetCode.
            return 1 << 30;
        }));
        Call(u"LoopThread", {Variant(id), Variant(marker)});
        if (pump) {
            EXPECT_TRUE(platform::PumpMessagesUntil([&] { return ran.load(); }, kWatchdogMs));
        } else {
            // Polls without dispatching messages, so a timer that has come due stays undelivered.
            // That lets a test show what happens while the host does not pump.
            auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
            while (!ran && std::chrono::steady_clock::now() < deadline) sched_yield();
            EXPECT_TRUE(ran.load());
        }
        // Released only after the worker has run the marker; released earlier, the queued call
        // would find no function and fault.
        platform::ReleaseAddr(marker);
    }
};

// Creates "Skein.Thread" from the build named by the test.
class SkeinFixture : public ::testing::Test {
  protected:
    // Names the directory under bin that holds the library to test.
    virtual const char* Build() const = 0;

    void SetUp() override {
        // Set before the first object exists, so that its timers are measured on the test clock
        // from the start.
        platform::SetMessageClock([] { return g_now.load(); });
        // Both builds register the same class and program name, so each test registers its own
        // library first. Otherwise CreateObject could find the build of the previous test, or none
        // after a test that unregistered it.
        ASSERT_EQ(host::testing::RunRegsvr32(LibraryPath()), 0);
        NewControl(control_);
        control_.Connect();
    }
    void TearDown() override {
        // Releasing the object ends its workers while the recorder and the gate their handlers use
        // still exist. Some tests have already released it; then this does nothing.
        control_.object.Reset();
        platform::SetMessageClock(nullptr);
    }

    std::string LibraryPath() const {
        return host::testing::BuildPath(std::string("bin/") + Build() + "/skein3.ocx");
    }
    // Fills a Control owned by the caller, because a Control holds a mutex and cannot be returned
    // or copied. The object has no sink until Connect is called.
    void NewControl(Control& control) {
        Result<ComPtr<IDispatch>> created = CreateObject(u"Skein.Thread");
        ASSERT_TRUE(created) << "error " << created.error().number;
        control.object = *created;
    }
    // Moves the clock and lets the host's thread pump what came due.
    void Advance(uint64_t ms) {
        // The order matters: the clock moves, the waiting threads are told, and only then does
        // this thread pump and pass the due ticks on. The workers may not have run those calls
        // when Advance returns, so tests follow it with Sync. Advance(0) just delivers what is
        // already due.
        g_now += ms;
        platform::NotifyClockAdvanced();
        platform::PumpWaitingMessages();
    }
    // CreateThread (all arguments defaulted: the worker ends after one
    // ThreadFunc) until it gives `expected`: the collector frees an ended
    // worker's identifier shortly after its ThreadDone.
    void CreateUntil(Control& control, int32_t expected) {
        // Each round uses up a short-lived worker. If 24 is wanted but still held, CreateThread
        // gives a lower number such as 23; the loop waits for that worker to end and tries again.
        for (int attempt = 0; attempt < 10'000; ++attempt) {
            // Taken before the worker is created, since it may have ended before Create returns
            // and its ThreadDone would then be missed.
            size_t before = control.recorder.Done().size();
            int32_t id = control.Create();
            if (id == expected) return;
            // 0: every slot still holds an ended worker the collector has
            // not reached yet.
            if (id != 0) {
                ASSERT_TRUE(control.recorder.WaitDoneAfter(id, before));
            }
            // Gives the collector's thread a chance to run before the next attempt.
            sched_yield();
        }
        FAIL() << "identifier " << expected << " never came free";
    }

    // Declared before control_: handlers of busy workers may use them until
    // the teardown has ended every worker.
    Gate gate_;
    Control control_;
};

class SkeinTest : public SkeinFixture, public ::testing::WithParamInterface<const char*> {
  protected:
    const char* Build() const override { return GetParam(); }
};

// Every SkeinTest runs twice, once per build; the values are the directory names that Build hands
// to LibraryPath.
INSTANTIATE_TEST_SUITE_P(Builds, SkeinTest, ::testing::Values("ansi", "unicode"));

// With all arguments defaulted nRetCode is 0, and the handler's 0 equals it, so the first
// ThreadFunc is also the last.
TEST_P(SkeinTest, DefaultWorkerRaisesThreadFuncOnceThenEndsAndItsIdComesFreeAgain) {
    Recorder& r = control_.recorder;
    EXPECT_EQ(control_.Create(), 24);
    ASSERT_TRUE(r.WaitDone(24));
    EXPECT_EQ(r.Funcs(24), 1);
    EXPECT_EQ(r.DoneValuesOf(24), std::vector<int32_t>{0});
    CreateUntil(control_, 24);
}

TEST_P(SkeinTest, IdentifiersCountDownAndATwentyFifthWorkerGetsNone) {
    Recorder& r = control_.recorder;
    // nRetCode 1 while the handler answers 0: every worker stays.
    std::vector<Variant> staying = {Variant(true), Variant(int16_t{2}), Variant(1)};
    EXPECT_EQ(control_.Create(staying), 24);
    EXPECT_EQ(control_.Create(staying), 23);
    // Together with the two above this fills all 24 slots; the numbers are given from 24 down to
    // 1.
    for (int32_t id = 22; id >= 1; --id) ASSERT_EQ(control_.Create(staying), id);
    // Starts at -1 so that a 0 afterwards proves that the control wrote it.
    int32_t nResult = -1;
    // The arguments are positional, so the four between nRetCode and nResult are spelled out with
    // neutral values to put the reference in eighth place.
    staying.insert(staying.end(),
                   {Variant(0), Variant(false), Variant(0), Variant(0), Variant::ByRef(&nResult)});
    EXPECT_EQ(control_.Create(staying), 0);
    // nResult speaks of the timers, not of the worker: it is 0 here although no worker was made,
    // and the returned identifier 0 tells that.
    EXPECT_EQ(nResult, 0) << "the timer window exists";
    // Lets every worker get through its ThreadFunc first, so that the release below meets workers
    // that are waiting for messages.
    for (int32_t id = 1; id <= 24; ++id) ASSERT_TRUE(r.WaitFuncs(id, 1));

    // Destroying the object ends the waiting workers without ThreadDone.
    control_.object.Reset();
    EXPECT_TRUE(r.Done().empty());
}

TEST_P(SkeinTest, WorkersExistOnlyWithASink) {
    Control bare;
    NewControl(bare);
    // The call itself succeeds and gives 0. It uses up no slot, as the 24 after connecting shows.
    EXPECT_EQ(bare.Create(), 0);
    bare.Connect();
    // Each object numbers its own workers, so the first one here is 24 whatever other objects have
    // running.
    EXPECT_EQ(bare.Create(), 24);
    EXPECT_TRUE(bare.recorder.WaitDone(24));
}

TEST_P(SkeinTest, TheDualInterfaceCallsTheSameObjectEarlyBound) {
    ComPtr<skein::IThread> thread = control_.object.As<skein::IThread>();
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread.As<IDispatch>().get(), control_.object.get());
    // COM identifies an object by its IUnknown pointer, so equal pointers show that both
    // interfaces belong to one object and not to a wrapper.
    EXPECT_EQ(thread.As<IUnknown>().get(), control_.object.As<IUnknown>().get());

    int32_t nResult = -1;
    // nRetCode 1 while the handler answers 0: the worker stays.
    WithStatus<int32_t> made = thread->CreateThread(true, 2, 1, 0, false, 0, 0, nResult);
    EXPECT_EQ(made.status, S_OK);
    ASSERT_EQ(made.value, 24);
    EXPECT_EQ(nResult, 0);
    Counted counted;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(thread->LoopThread(24, counted.handle), 0);
    EXPECT_EQ(thread->LoopThread(7, counted.handle), 0) << "no such worker: nothing happens";
    control_.Sync(24);  // late bound, after the early-bound calls
    // The three calls to worker 24 have run; the one addressed to 7 was dropped and not passed to
    // another worker.
    EXPECT_EQ(counted.calls.load(), 3);

    // FuncAdd -1 keeps the default function, and interval 0 asks for no automatic calls.
    WithStatus<int32_t> modified = thread->ModifyThread(24, false, -1, 0, 0);
    EXPECT_EQ(modified.status, S_OK);
    EXPECT_EQ(modified.value, 0) << "the timer window exists";
    EXPECT_EQ(thread->StopThread(24, false), 0);
    EXPECT_TRUE(control_.recorder.WaitDone(24));
}

TEST_P(SkeinTest, TheConnectionPointTakesOneSink) {
    auto container = control_.object.As<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(kEventsIid, point.Put()), S_OK);
    Control other;
    NewControl(other);
    other.Connect();
    uint32_t cookie = 0;
    // The sink is of the right interface, so the refusal comes from the one already connected by
    // the fixture.
    EXPECT_EQ(point->Advise(other.sink->Unknown(), &cookie), CONNECT_E_ADVISELIMIT);

    static const InterfaceInfo unrelated =
        InterfaceBuilder<void>(u"Unrelated", Guid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"),
                               kSource)
            .Build();
    auto stranger = MakeObject<EventSink>(unrelated);
    // The first sink is still connected here, yet the answer is about the interface: a sink that
    // does not fit is reported as such before the limit of one counts.
    EXPECT_EQ(point->Advise(stranger->Unknown(), &cookie), CONNECT_E_CANNOTCONNECT);

    // A wrong cookie leaves the connection alone, which the successful Unadvise with the right one
    // confirms.
    EXPECT_EQ(point->Unadvise(control_.cookie + 1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(control_.cookie), S_OK);
    EXPECT_EQ(control_.Create(), 0) << "no sink, no worker";
    EXPECT_EQ(point->Advise(control_.sink->Unknown(), &cookie), S_OK);
    EXPECT_EQ(control_.Create(), 24);
}

TEST_P(SkeinTest, StopThreadRunsQueuedCallsUnlessTheQueueIsIgnored) {
    Recorder& r = control_.recorder;
    // Atomic because the test thread changes the gate between rounds while the handler reads the
    // pointer on a worker.
    std::atomic<Gate*> current{nullptr};
    r.threadFunc = [&](int32_t) {
        if (Gate* gate = current.load()) gate->Pass();
        return 0;
    };
    for (bool ignoreQueue : {false, true}) {
        SCOPED_TRACE(ignoreQueue ? "ignoring the queue" : "keeping the queue");
        Gate gate;
        gate.Arm();
        current = &gate;
        Counted queued;
        // Neither the handler nor the counted function returns -1, so nothing but StopThread ends
        // this worker.
        int32_t id = control_.Create({Variant(true), Variant(int16_t{2}), Variant(-1)});
        // Reading this after Create is no race: the new worker is held at the gate and cannot have
        // reported its own ending yet.
        size_t endedBefore = r.DoneValuesOf(id).size();  // the identifier may be a reused one
        ASSERT_TRUE(gate.WaitEntered());  // the worker is inside its first ThreadFunc
        for (int i = 0; i < 3; ++i)
            control_.Call(u"LoopThread", {Variant(id), Variant(queued.handle)});
        // StopThread returns while the worker is still held, so it asks for the end without
        // waiting for it. The gate can open afterwards.
        EXPECT_EQ(control_.Call(u"StopThread", {Variant(id), Variant(ignoreQueue)}), 0);
        gate.Open();
        ASSERT_TRUE(r.WaitDone(id, endedBefore + 1));
        // The three calls were queued ahead of the stop. Keeping the queue runs them first and
        // gives 3; ignoring it ends the worker before any of them and gives 0.
        EXPECT_EQ(queued.calls.load(), ignoreQueue ? 0 : 3);
        EXPECT_EQ(r.DoneValuesOf(id).size(), endedBefore + 1);
        EXPECT_EQ(r.DoneValuesOf(id).back(), 0);
        // Cleared before the gate goes out of scope, so no later handler can follow a pointer to
        // it.
        current = nullptr;
    }
}

TEST_P(SkeinTest, AResultEqualToTheReturnCodeEndsTheWorker) {
    Recorder& r = control_.recorder;
    int32_t seven = AddrOf(HostFunction([](int32_t) { return 7; }));
    // The function returns 7 and nRetCode is 7, so the first call ends the worker and ThreadDone
    // carries 7.
    int32_t byFunction =
        control_.Create({Variant(true), Variant(int16_t{2}), Variant(7), Variant(seven)});
    ASSERT_TRUE(r.WaitDone(byFunction));
    EXPECT_EQ(r.DoneValuesOf(byFunction), std::vector<int32_t>{7});

    Control other;
    NewControl(other);
    // Set before the sink is connected and a worker exists; the recorder reads this member without
    // a lock.
    other.recorder.threadFunc = [](int32_t) { return 42; };
    other.Connect();
    int32_t byHandler = other.Create({Variant(false), Variant(int16_t{2}), Variant(42)});
    ASSERT_TRUE(other.recorder.WaitDone(byHandler));
    EXPECT_EQ(other.recorder.DoneValuesOf(byHandler), std::vector<int32_t>{42});
    EXPECT_EQ(other.recorder.Funcs(byHandler), 1);
}

TEST_P(SkeinTest, PrioritiesFollowTheLevelTable) {
    std::mutex mutex;
    std::vector<int> seen;
    int32_t probe = AddrOf(HostFunction([&](int32_t) {
        std::lock_guard lock(mutex);
        // Read on the worker itself, so the test sees the priority that took effect and not the
        // level that was passed.
        seen.push_back(platform::GetThreadPriority(platform::GetCurrentThread()));
        return 0;
    }));
    auto priorityOf = [&](int32_t id) {
        control_.Call(u"LoopThread", {Variant(id), Variant(probe)});
        // The marker runs behind the probe, so the last entry in the list belongs to this call.
        control_.Sync(id);
        std::lock_guard lock(mutex);
        return seen.back();
    };
    struct Case {
        int16_t nPriority;
        int expected;
    };
    // At creation levels 0 to 4 give the priority level minus 2: 0 gives -2 and 4 gives 2. Outside
    // that range 5, 7 and 10 give normal priority and 12 gives 2.
    for (Case c : {Case{0, -2}, Case{1, -1}, Case{2, 0}, Case{3, 1}, Case{4, 2}, Case{5, 0},
                   Case{7, 0}, Case{10, 0}, Case{12, 2}}) {
        SCOPED_TRACE(c.nPriority);
        int32_t id = control_.Create({Variant(true), Variant(c.nPriority), Variant(-1)});
        ASSERT_NE(id, 0);
        EXPECT_EQ(priorityOf(id), c.expected);
        control_.Call(u"StopThread", {Variant(id)});
    }
    int32_t id = control_.Create({Variant(true), Variant(int16_t{2}), Variant(-1)});
    // ThreadPriority treats levels outside the range differently from CreateThread: 7 gives -2
    // here but 0 at creation, and -1 gives -2 as well. Each step differs from the one before or
    // follows a change, so a call without effect would show.
    for (Case c : {Case{7, -2}, Case{3, 1}, Case{-1, -2}, Case{4, 2}}) {
        control_.CallVoid(u"ThreadPriority", {Variant(id), Variant(c.nPriority)});
        EXPECT_EQ(priorityOf(id), c.expected) << "level " << c.nPriority;
    }
    control_.CallVoid(u"ThreadPriority", {Variant(id)});
    EXPECT_EQ(priorityOf(id), 0) << "the default level is normal";
}

TEST_P(SkeinTest, OneResumeUndoesThreePauses) {
    std::atomic<platform::HANDLE> worker{nullptr};
    std::atomic<int> rounds{0};
    control_.recorder.threadFunc = [&](int32_t) {
        worker = platform::GetCurrentThread();
        ++rounds;
        usleep(50);
        return 0;
    };
    int32_t id = control_.Create({Variant(true), Variant(int16_t{2}), Variant(-1), Variant(0),
                                  Variant(true)});  // recursive: ThreadFunc over and over
    // Waiting for finished rounds makes sure that the handler has stored the worker's handle
    // before parked uses it.
    ASSERT_TRUE(control_.recorder.WaitFuncs(id, 2));
    for (int i = 0; i < 3; ++i) control_.CallVoid(u"PauseThread", {Variant(id)});
    auto parked = [&] { return platform::IsThreadParked(worker.load()); };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchdogMs);
    while (!parked() && std::chrono::steady_clock::now() < deadline) sched_yield();
    // PauseThread may return before the worker has come to rest, so the test polls for the parked
    // state before relying on it.
    ASSERT_TRUE(parked());
    int frozen = rounds.load();
    EXPECT_EQ(rounds.load(), frozen);
    control_.CallVoid(u"ResumeThread", {Variant(id)});
    // The worker may have stopped inside a round that is begun but not yet recorded. Parked in
    // round 10, it has 9 or 10 recorded; reaching 12 takes rounds 11 and 12, which begin only
    // after the resume.
    EXPECT_TRUE(control_.recorder.WaitFuncs(id, frozen + 2));
    EXPECT_FALSE(parked());
    control_.Call(u"StopThread", {Variant(id), Variant(true)});
    EXPECT_TRUE(control_.recorder.WaitDone(id));
}

TEST_P(SkeinTest, AutomaticCallsComeEveryIntervalOnlyWhileTheHostPumps) {
    Recorder& r = control_.recorder;
    int32_t id = control_.Create({Variant(true), Variant(int16_t{2}), Variant(-1), Variant(0),
                                  Variant(false), Variant(5000), Variant(0)});
    ASSERT_TRUE(r.WaitFuncs(id, 1)) << "the first automatic call comes at creation";
    // One millisecond short of the interval, so the count stays at the one call made at creation.
    Advance(4999);
    control_.Sync(id);
    EXPECT_EQ(r.Funcs(id), 1);
    g_now += 1;  // due now, but the host does not pump
    platform::NotifyClockAdvanced();
    // Calls by LoopThread reach the worker without the host pumping, as the marker shows; the
    // automatic call does not, although 5000 ms have passed.
    control_.Sync(id, false);
    EXPECT_EQ(r.Funcs(id), 1);
    Advance(0);
    control_.Sync(id);
    EXPECT_EQ(r.Funcs(id), 2);
    // Ten intervals pass in one step, yet the timer delivers a single tick.
    Advance(50'000);
    control_.Sync(id);
    EXPECT_EQ(r.Funcs(id), 3) << "missed intervals make one call";
}

TEST_P(SkeinTest, ModifyThreadWithDefaultsStopsAutomaticCallsAndClearsFuncAdd) {
    Recorder& r = control_.recorder;
    Counted byDefault, automatic;
    int32_t id =
        control_.Create({Variant(true), Variant(int16_t{2}), Variant(-1), Variant(byDefault.handle),
                         Variant(false), Variant(100), Variant(0)});
    // The call counted below was made at creation, before any time had passed.
    control_.Sync(id);
    EXPECT_EQ(byDefault.calls.load(), 1) << "a tick without a function runs FuncAdd";
    // A new interval with AutoFuncAdd -1 keeps the automatic function (0).
    EXPECT_EQ(control_.Call(u"ModifyThread",
                            {Variant(id), Variant(false), Variant(-1), Variant(200), Variant(-1)}),
              0);
    // Changing the interval makes no call of its own, unlike creation: one call from before plus
    // one tick after 200 ms gives 2.
    Advance(200);
    control_.Sync(id);
    EXPECT_EQ(byDefault.calls.load(), 2);
    // Now an automatic function of its own.
    control_.Call(u"ModifyThread", {Variant(id), Variant(false), Variant(-1), Variant(100),
                                    Variant(automatic.handle)});
    Advance(100);
    control_.Sync(id);
    EXPECT_EQ(automatic.calls.load(), 1);

    // Only the identifier is given. The omitted interval stops the timer and the omitted FuncAdd
    // removes the default function, so a plain LoopThread raises ThreadFunc again.
    EXPECT_EQ(control_.Call(u"ModifyThread", {Variant(id)}), 0);
    Advance(1000);
    control_.Call(u"LoopThread", {Variant(id)});
    control_.Sync(id);
    EXPECT_EQ(automatic.calls.load(), 1) << "no more automatic calls";
    EXPECT_EQ(byDefault.calls.load(), 2) << "FuncAdd is cleared";
    EXPECT_EQ(r.Funcs(id), 1) << "the default work is the event again";
    EXPECT_EQ(control_.Call(u"ModifyThread", {Variant(3)}), 0) << "unknown worker";
}

TEST_P(SkeinTest, DestroyingTheObjectTerminatesAStuckHostFunction) {
    std::atomic<uint32_t> stuckThread{0};
    std::atomic<bool> release{false};
    int32_t stuck = AddrOf(HostFunction([&](int32_t) {
        stuckThread = platform::GetCurrentThreadId();
        // Ends by itself after about a minute at the latest, so a library that failed to terminate
        // the thread would not leave it running for good.
        for (int i = 0; i < 60'000 && !release; ++i) usleep(1000);
        return 0;
    }));
    control_.Create({Variant(true), Variant(int16_t{2}), Variant(0), Variant(stuck)});
    int32_t waiting = control_.Create({Variant(false), Variant(int16_t{2}), Variant(-1)});
    ASSERT_TRUE(control_.recorder.WaitFuncs(waiting, 1));
    ASSERT_TRUE(platform::PumpMessagesUntil([&] { return stuckThread.load() != 0; }, kWatchdogMs));
    // Opened while the thread is alive, so that its exit code can still be read after it has
    // ended.
    platform::HANDLE worker = platform::OpenThread(stuckThread);
    ASSERT_NE(worker, nullptr);

    control_.object.Reset();  // waits 7500 ms, then terminates
    ASSERT_EQ(platform::WaitForSingleObject(worker, kWatchdogMs), platform::WAIT_OBJECT_0);
    uint32_t code = 0;
    platform::GetExitCodeThread(worker, &code);
    // The exit code 15 marks a terminated thread; a function that had returned normally would not
    // leave it.
    EXPECT_EQ(code, 15u);
    platform::CloseHandle(worker);
    // Neither the terminated worker nor the one that was just waiting reports ThreadDone when its
    // object goes.
    EXPECT_TRUE(control_.recorder.Done().empty());
    // Lets the loop end if the thread is still running because a check above failed.
    release = true;

    // The process goes on: a new object works as before.
    Control after;
    NewControl(after);
    after.Connect();
    EXPECT_EQ(after.Create(), 24);
    EXPECT_TRUE(after.recorder.WaitDone(24));
}

TEST_P(SkeinTest, SeveralObjectsKeepTheirOwnAutomaticCalls) {
    Counted first, second, third;
    auto automatic = [](int32_t function) {
        return std::vector<Variant>{Variant(true),    Variant(int16_t{2}), Variant(-1),
                                    Variant(0),       Variant(false),      Variant(100),
                                    Variant(function)};
    };
    Control other;
    NewControl(other);
    other.Connect();
    ASSERT_EQ(control_.Create(automatic(first.handle)), 24);
    ASSERT_EQ(other.Create(automatic(second.handle)), 24);
    Advance(100);
    control_.Sync(24);
    other.Sync(24);
    // Creation makes the first automatic call and the 100 ms make the second. Both objects use
    // worker number 24, so a tick sent to the wrong object would show in these counts.
    EXPECT_EQ(first.calls.load(), 2);
    EXPECT_EQ(second.calls.load(), 2);

    control_.object.Reset();
    Advance(100);
    other.Sync(24);
    EXPECT_EQ(second.calls.load(), 3) << "the other object's timer lives on";
    // Now no object is left, so the next one has to set up the timers from nothing.
    other.object.Reset();

    Control later;
    NewControl(later);
    later.Connect();
    ASSERT_EQ(later.Create(automatic(third.handle)), 24);
    Advance(100);
    later.Sync(24);
    EXPECT_EQ(third.calls.load(), 2) << "a timer window again after every object had gone";
}

TEST_P(SkeinTest, AutomaticCallsGoOnAfterTheThreadThatMadeTheTimerWindowEnded) {
    control_.object.Reset();  // no object left: the next one makes the window
    Control helperMade;
    // The object is created on the helper thread but used from this one, after the helper has
    // ended.
    std::thread helper([&] { NewControl(helperMade); });  // makes the window, then ends
    helper.join();
    ASSERT_TRUE(helperMade.object);
    helperMade.Connect();
    Control mainMade;
    NewControl(mainMade);
    mainMade.Connect();

    Counted first, second;
    auto automatic = [](int32_t function) {
        return std::vector<Variant>{Variant(true),    Variant(int16_t{2}), Variant(-1),
                                    Variant(0),       Variant(false),      Variant(100),
                                    Variant(function)};
    };
    ASSERT_EQ(mainMade.Create(automatic(first.handle)), 24);
    ASSERT_EQ(helperMade.Create(automatic(second.handle)), 24);
    // Counting starts at 2 because creation already made call 1; each pass adds one interval and
    // one call to both objects.
    for (int tick = 2; tick <= 3; ++tick) {
        Advance(100);
        mainMade.Sync(24);
        helperMade.Sync(24);
        EXPECT_EQ(first.calls.load(), tick) << "the timers live on a window of this thread";
        EXPECT_EQ(second.calls.load(), tick);
    }
}

// Calls a method as a host's raw Invoke does, to see its status.
HRESULT RawCall(IDispatch* object, std::u16string name, std::vector<Variant> args,
                Variant* result) {
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    // DISPPARAMS holds positional arguments last to first, so the list is turned round before the
    // call.
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
    // Hands back the plain status, so that S_FALSE can be told from S_OK; a check for mere success
    // would accept both.
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                          nullptr, nullptr);
}

TEST_P(SkeinTest, WithoutTimersNResultIsOneAndWorkersStillRun) {
    // Every object takes one block of the timer window; the one after the
    // last block has no automatic calls, as if there were no timer window.
    std::vector<Control> holders(63);
    for (Control& holder : holders) NewControl(holder);
    Control late;
    NewControl(late);

    int32_t nResult = -1;
    Variant id;
    std::vector<Variant> automatic = {Variant(true), Variant(int16_t{2}),     Variant(0),
                                      Variant(0),    Variant(false),          Variant(100),
                                      Variant(0),    Variant::ByRef(&nResult)};
    // Status and nResult are separate answers: S_FALSE goes with the missing worker, and nResult 1
    // with the missing timers. Once a sink is connected below, the status becomes S_OK while
    // nResult stays 1.
    EXPECT_EQ(RawCall(late.object.get(), u"CreateThread", automatic, &id), S_FALSE)
        << "no sink and no timers";
    EXPECT_EQ(id.I4(), 0);
    EXPECT_EQ(nResult, 1);
    Variant modified;
    EXPECT_EQ(RawCall(late.object.get(), u"ModifyThread", {Variant(5)}, &modified), S_FALSE);
    EXPECT_EQ(modified.I4(), 1);

    late.Connect();
    nResult = -1;
    EXPECT_EQ(RawCall(late.object.get(), u"CreateThread", automatic, &id), S_OK);
    EXPECT_EQ(id.I4(), 24);
    EXPECT_EQ(nResult, 1);
    ASSERT_TRUE(late.recorder.WaitDone(24)) << "the worker runs without automatic calls";
    // The first call does not depend on the timer. The handler's 0 equals nRetCode 0, so the
    // worker ends after it.
    EXPECT_EQ(late.recorder.Funcs(24), 1);
    Variant stillOk;
    EXPECT_EQ(RawCall(control_.object.get(), u"ModifyThread", {Variant(5)}, &stillOk), S_OK)
        << "an object with timers answers S_OK for an unknown worker";
    EXPECT_EQ(stillOk.I4(), 0);
}

TEST_P(SkeinTest, DesignerPictureIsAGreyFieldWithThePictogramTopLeft) {
    using namespace platform;
    auto control = control_.object.As<IControl>();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->Window(), nullptr) << "invisible at run time";
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap32(60, 40);
    // SelectObject gives back the bitmap that was selected before. It is put back below, because
    // GDI does not delete a bitmap that is still selected into a device context.
    HBITMAP before = SelectObject(dc, bitmap);
    control->Paint(dc, Rect{0, 0, 60, 40});
    EXPECT_TRUE(runtimetest::MatchesGolden(bitmap, "skein_design_picture"));
    SelectObject(dc, before);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// ---- fault codes ------------------------------------------------------------

enum class Scenario {
    // The scenarios stand in the order of their fault codes: this one gives kFault + 0, the next
    // kFault + 1, and so on up to RecursiveAutomaticFunction with kFault + 7.
    DefaultFunction,    // FuncAdd, run by LoopThread(id)
    AutomaticDefault,   // a tick without a function runs FuncAdd
    CalledByLoop,       // LoopThread(id, f)
    AutomaticFunction,  // a tick calls AutoFuncAdd
    RecursiveDefault,   // FuncAdd in recursive mode
    RecursiveAutomaticDefault,
    RecursiveCalledByLoop,
    RecursiveAutomaticFunction,
};

struct FaultCase {
    const char* name;
    Scenario scenario;
    // A function and not a ready handle, because the table of cases is built when the tests are
    // registered; the handle is made inside the running test.
    int32_t (*fault)();  // gives the faulting function's handle
    int32_t code;
};

// GoogleTest finds this by the argument's type and prints the case's name in messages instead of
// its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

int32_t NullHandle() {
    return AddrOf(ReadNull);
}
int32_t DivideHandle() {
    return AddrOf(DivideByZero);
}
int32_t IllegalHandle() {
    return AddrOf(Illegal);
}
int32_t ThrowHandle() {
    return AddrOf(Throw);
}

// The parameter pairs a build with a fault case, so two builds and eight cases make 16 tests.
class FaultCodeTest : public SkeinFixture,
                      public ::testing::WithParamInterface<std::tuple<const char*, FaultCase>> {
  protected:
    const char* Build() const override { return std::get<0>(GetParam()); }
    const FaultCase& Case() const { return std::get<1>(GetParam()); }
};

TEST_P(FaultCodeTest, IsReportedAndTheWorkerGoesOn) {
    Recorder& r = control_.recorder;
    Gate& gate = gate_;
    r.threadFunc = [&gate](int32_t) {
        // Holds the worker only in the scenario that arms the gate; elsewhere it returns at once.
        gate.Pass();
        sched_yield();
        return 0;
    };
    const int32_t bad = Case().fault();
    // nRetCode -1 keeps the worker alive after results of 0, so that it can take the calls checked
    // at the end.
    const std::vector<Variant> base = {Variant(true), Variant(int16_t{2}), Variant(-1)};
    auto with = [&](std::vector<Variant> more) {
        std::vector<Variant> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    int32_t id = 0;
    switch (Case().scenario) {
        case Scenario::DefaultFunction:
            id = control_.Create(with({Variant(bad)}));
            ASSERT_TRUE(r.WaitDone(id));  // the first call brings FuncAdd with it
            // The call made at creation carries the function in its message, which adds 2. Only
            // the plain LoopThread below runs the stored FuncAdd and gives the code of this case,
            // kFault + 0.
            EXPECT_EQ(r.DoneValuesOf(id)[0], kFault + 2);
            control_.Call(u"LoopThread", {Variant(id)});
            ASSERT_TRUE(r.WaitDone(id, 2));
            break;
        case Scenario::AutomaticDefault:
            id = control_.Create(with({Variant(bad), Variant(false), Variant(100), Variant(0)}));
            ASSERT_TRUE(r.WaitDone(id));
            Advance(100);  // the fault killed the timer: no further call
            control_.Sync(id);
            // The tick made at creation faulted with kFault + 1. A timer still alive would have
            // added a second ThreadDone during the 100 ms.
            EXPECT_EQ(r.DoneValuesOf(id).size(), 1u);
            break;
        case Scenario::CalledByLoop:
            id = control_.Create(base);
            control_.Call(u"LoopThread", {Variant(id), Variant(bad)});
            break;
        case Scenario::AutomaticFunction:
            // No clock step is needed: the automatic call made at creation already brings the
            // faulting function, which gives 1 + 2 = 3.
            id = control_.Create(with({Variant(0), Variant(false), Variant(100), Variant(bad)}));
            break;
        case Scenario::RecursiveDefault:
            // The modification turns recursive mode on with the faulting
            // FuncAdd; the next look at the queue finds nothing.
            id = control_.Create(base);
            control_.Call(u"ModifyThread", {Variant(id), Variant(true), Variant(bad)});
            break;
        case Scenario::RecursiveAutomaticDefault:
            // The worker waits in a ThreadFunc while the new FuncAdd and a
            // tick without a function are queued behind each other.
            gate.Arm();
            id = control_.Create(with({Variant(0), Variant(true)}));
            ASSERT_TRUE(gate.WaitEntered());
            // Both messages must wait in the queue together. If the worker were free, recursive
            // mode could run the new FuncAdd before the tick arrived and report kFault + 4 in
            // place of kFault + 5.
            control_.Call(u"ModifyThread",
                          {Variant(id), Variant(false), Variant(bad), Variant(100), Variant(0)});
            Advance(100);
            gate.Open();
            break;
        case Scenario::RecursiveCalledByLoop:
            id = control_.Create(with({Variant(0), Variant(true)}));
            control_.Call(u"LoopThread", {Variant(id), Variant(bad)});
            break;
        case Scenario::RecursiveAutomaticFunction:
            id = control_.Create(with({Variant(0), Variant(true)}));
            control_.Call(u"ModifyThread",
                          {Variant(id), Variant(false), Variant(-1), Variant(100), Variant(bad)});
            Advance(100);
            break;
    }
    ASSERT_TRUE(platform::PumpMessagesUntil(
        [&] {
            // Looks through all values, because the wanted code need not be the first:
            // DefaultFunction reports kFault + 2 before it.
            for (int32_t value : r.DoneValuesOf(id))
                if (value == Case().code) return true;
            return false;
        },
        kWatchdogMs))
        << "ThreadDone with " << Case().code;
    // The worker goes on: it still takes calls.
    Counted after;
    control_.Call(u"LoopThread", {Variant(id), Variant(after.handle)});
    control_.Sync(id);
    EXPECT_EQ(after.calls.load(), 1);
    if (Case().scenario == Scenario::RecursiveDefault) {
        // Had recursive mode stayed on, the same faulting FuncAdd would have run again and added
        // further ThreadDone events.
        EXPECT_EQ(r.DoneValuesOf(id).size(), 1u) << "recursive mode went off after the fault";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FaultCodeTest,
    ::testing::Combine(
        ::testing::Values("ansi", "unicode"),
        ::testing::Values(
            FaultCase{"FuncAddNull", Scenario::DefaultFunction, NullHandle, kFault + 0},
            FaultCase{"AutoFuncAddDivide", Scenario::AutomaticDefault, DivideHandle, kFault + 1},
            FaultCase{"LoopThrow", Scenario::CalledByLoop, ThrowHandle, kFault + 2},
            FaultCase{"AutoIllegal", Scenario::AutomaticFunction, IllegalHandle, kFault + 3},
            FaultCase{"RecursiveDangling", Scenario::RecursiveDefault, Dangling, kFault + 4},
            FaultCase{"RecursiveAutoDefaultNull", Scenario::RecursiveAutomaticDefault, NullHandle,
                      kFault + 5},
            FaultCase{"RecursiveLoopDivide", Scenario::RecursiveCalledByLoop, DivideHandle,
                      kFault + 6},
            FaultCase{"RecursiveAutoThrow", Scenario::RecursiveAutomaticFunction, ThrowHandle,
                      kFault + 7})),
    [](const auto& info) {
        // Gives names such as ansi_FuncAddNull. GoogleTest accepts only letters, digits and
        // underscores here, so the case names must keep to those.
        return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

// ---- faulting event handlers --------------------------------------------------

// Handlers that fault for real: a C++ exception, and a write to address 0.
void HandlerThrows() {
    throw std::runtime_error("handler failed");
}
void HandlerWritesToAddressZero() {
    // A hardware fault and not an exception: no C++ unwinding is started by the instruction
    // itself, which makes it a different path from HandlerThrows.
    asm volatile("movl $1, 0" ::: "memory");
}

// A sink whose ThreadFunc handler faults at its first delivery, before the
// recording sink makes anything: a frame left by a hardware fault keeps
// what it had allocated.
class FaultingSink : public EventSink {
  public:
    FaultingSink(const InterfaceInfo& events, void (*fault)()) : EventSink(events), fault_(fault) {}

    HRESULT Invoke(DISPID id, const GUID& iid, uint32_t locale, uint16_t flags, DISPPARAMS* params,
                   Variant* result, EXCEPINFO* exception, uint32_t* argError) override {
        // fetch_add gives the count before the addition, so just the first ThreadFunc faults, and
        // that delivery is counted although it never reaches the recorder. ThreadDone passes
        // through uncounted.
        if (id == kThreadFunc && deliveries.fetch_add(1) == 0) fault_();
        return EventSink::Invoke(id, iid, locale, flags, params, result, exception, argError);
    }

    // Atomic because workers raise it while the test thread reads it.
    std::atomic<int> deliveries{0};  // of ThreadFunc

  private:
    void (*const fault_)();
};

struct HandlerFault {
    const char* name;
    void (*fault)();
};

class HandlerFaultTest
    : public SkeinFixture,
      public ::testing::WithParamInterface<std::tuple<const char*, HandlerFault>> {
  protected:
    const char* Build() const override { return std::get<0>(GetParam()); }
};

// A fault while ThreadFunc is delivered abandons that delivery only: the
// result still holds 0, which equals the default nRetCode, yet the worker
// neither ends nor reports ThreadDone, and the next LoopThread raises
// ThreadFunc again.
TEST_P(HandlerFaultTest, AbandonsTheDeliveryAndTheWorkerGoesOn) {
    // A separate object is needed because the fixture's object already has its one sink connected.
    Control faulty;
    NewControl(faulty);
    faulty.Connect<FaultingSink>(std::get<1>(GetParam()).fault);
    auto& sink = static_cast<FaultingSink&>(*faulty.sink.get());
    Recorder& r = faulty.recorder;
    int32_t id = faulty.Create();
    ASSERT_EQ(id, 24);
    // The marker returns a value other than the default nRetCode 0, so it shows that the worker is
    // alive without ending it.
    faulty.Sync(id);
    EXPECT_EQ(sink.deliveries.load(), 1);
    EXPECT_TRUE(r.Done().empty()) << "no ThreadDone after an abandoned delivery";

    faulty.Call(u"LoopThread", {Variant(id)});
    ASSERT_TRUE(r.WaitDone(id)) << "the second ThreadFunc leaves 0 and ends the worker";
    EXPECT_EQ(sink.deliveries.load(), 2);
    // Two deliveries but one recorded: the first was abandoned before EventSink::Invoke could run
    // the recording handler.
    EXPECT_EQ(r.Funcs(id), 1);
    EXPECT_EQ(r.DoneValuesOf(id), std::vector<int32_t>{0});
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, HandlerFaultTest,
    ::testing::Combine(::testing::Values("ansi", "unicode"),
                       ::testing::Values(HandlerFault{"Throws", HandlerThrows},
                                         HandlerFault{"WritesToAddressZero",
                                                      HandlerWritesToAddressZero})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

// ---- registration -----------------------------------------------------------

class RegistrationTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RegistrationTest, WritesTheClassKeysAndUnregisteringKeepsTheTypeLibrary) {
    using platform::Hive;
    using platform::Registry;
    std::string library =
        host::testing::BuildPath(std::string("bin/") + GetParam() + "/skein3.ocx");
    ASSERT_EQ(host::testing::RunRegsvr32(library), 0);
    const std::string cls = "CLSID\\{66D801AA-559B-44BC-875B-318D4E671317}";
    auto value = [](const std::string& key, const std::string& name = "") {
        auto v = Registry::QueryValue(Hive::ClassesRoot, key, name);
        // The placeholder tells a value that does not exist from one that exists but is empty.
        return v ? *v : std::string("<missing>");
    };
    EXPECT_EQ(value("Skein.Thread"), "Skein v3.0 Thread Class");
    EXPECT_EQ(value("Skein.Thread\\CLSID"), "{66D801AA-559B-44BC-875B-318D4E671317}");
    EXPECT_EQ(value(cls), "Skein v3.0 Thread Class");
    EXPECT_EQ(value(cls + "\\ProgID"), "Skein.Thread");
    EXPECT_EQ(value(cls + "\\VersionIndependentProgID"), "Skein.Thread");
    EXPECT_EQ(value(cls + "\\InprocServer32", "ThreadingModel"), "Both");
    EXPECT_EQ(platform::FileNamePart(value(cls + "\\InprocServer32")), "skein3.ocx");
    // The toolbox entry is the library's own path followed by a comma and the number 1, so it is
    // checked against the registered path and not against a fixed one.
    EXPECT_EQ(value(cls + "\\ToolboxBitmap32"), value(cls + "\\InprocServer32") + ", 1");
    EXPECT_EQ(value(cls + "\\MiscStatus"), "0");
    EXPECT_EQ(value(cls + "\\MiscStatus\\1"), "132497");
    EXPECT_EQ(value(cls + "\\TypeLib"), "{9C3D4904-42A8-4BCB-80F5-9A18B5EC1A02}");
    EXPECT_EQ(value(cls + "\\Version"), "3.0");
    for (const char* empty : {"Programmable", "Control", "Insertable"})
        EXPECT_TRUE(Registry::KeyExists(Hive::ClassesRoot, cls + "\\" + empty)) << empty;
    const std::string typeLib = "TypeLib\\{9C3D4904-42A8-4BCB-80F5-9A18B5EC1A02}\\3.0";
    EXPECT_EQ(value(typeLib), "Skein 3.0 Type Library");

    // The object is released at the end of this statement, so none is alive when the library is
    // unregistered.
    EXPECT_TRUE(CreateObject(u"Skein.Thread"));
    ASSERT_EQ(host::testing::RunRegsvr32("/u " + library), 0);
    EXPECT_FALSE(Registry::KeyExists(Hive::ClassesRoot, cls));
    EXPECT_FALSE(Registry::KeyExists(Hive::ClassesRoot, "Skein.Thread"));
    // Unregistering removes the class and its program name but leaves the type library's key in
    // place.
    EXPECT_TRUE(Registry::KeyExists(Hive::ClassesRoot, typeLib));
    EXPECT_FALSE(CreateObject(u"Skein.Thread"));
    // Nothing of the class is left to remove this time, and the tool still has to report success.
    EXPECT_EQ(host::testing::RunRegsvr32("/u " + library), 0) << "unregistering always succeeds";
}

INSTANTIATE_TEST_SUITE_P(Builds, RegistrationTest, ::testing::Values("ansi", "unicode"));

// ---- the suite every hosted component passes --------------------------------

// Raises ThreadFunc from a worker that stays, and returns once the event has
// been delivered: a marker call queued behind it has run by then.
void RaiseThreadFunc(IDispatch* object) {
    // nRetCode -1 keeps the worker after a handler or marker result of 0. A sink must be connected
    // beforehand: without one the identifier is 0, the marker never runs and the wait below fails.
    Result<Variant> id =
        CallMethod(object, u"CreateThread", {Variant(true), Variant(int16_t{2}), Variant(-1)});
    ASSERT_TRUE(id);
    std::atomic<bool> ran{false};
    int32_t marker = AddrOf(HostFunction([&](int32_t) {
        ran = true;
        return 0;
    }));
    ASSERT_TRUE(CallMethod(object, u"LoopThread", {*id, Variant(marker)}));
    EXPECT_TRUE(platform::PumpMessagesUntil([&] { return ran.load(); }, kWatchdogMs));
    // Reached after the marker has run or the watchdog has run out; the function refers to the
    // local flag, so the handle must not outlive this call.
    platform::ReleaseAddr(marker);
}

// Describes the component for the shared suite: where the library lies, its program name and class
// identifier, the dispatch number of each method, its two events and a function that raises one.
// The numbers 2 to 8 are part of the interface, since hosts may call by them.
host::conformance::ComponentCase SkeinCase(const char* build) {
    return {build,
            std::string("bin/") + build + "/skein3.ocx",
            u"Skein.Thread",
            Guid("{66D801AA-559B-44BC-875B-318D4E671317}"),
            {{u"PauseThread", 2},
             {u"ResumeThread", 3},
             {u"ThreadPriority", 4},
             {u"CreateThread", 5},
             {u"LoopThread", 6},
             {u"StopThread", 7},
             {u"ModifyThread", 8}},
            {},
            {u"ThreadFunc", u"ThreadDone"},
            RaiseThreadFunc};
}

using host::conformance::Conformance;
// Runs the shared suite once for each build of the library.
INSTANTIATE_TEST_SUITE_P(Skein, Conformance,
                         ::testing::Values(SkeinCase("ansi"), SkeinCase("unicode")),
                         host::conformance::CaseName);

}  // namespace
