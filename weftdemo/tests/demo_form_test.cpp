// The demonstration form with the real thread control, driven as a person
// would drive it: buttons clicked on the form's thread, which pumps its
// messages while the workers write into the lists; time passes on the
// message clock, which the tests move; message boxes are answered by the
// responder. A stand-in control gives the identifiers the real one never
// gives.
#include "weftdemo/demo_form.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/tests/probe_fixture.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace weftdemo {
namespace {

using host::testing::BuildPath;
using host::testing::RunRegsvr32;

// The longest wait, in milliseconds, for one condition, both for a held message box and for
// pumping, so that a condition that never comes true fails a test instead of hanging it.
constexpr uint32_t kWatchdogMs = 20000;

// The identifiers of the process's threads.
std::set<int> ThreadIds() {
    std::set<int> ids;
    DIR* tasks = ::opendir("/proc/self/task");
    // Linux shows each thread of the process as an entry here, named by its number; the entries
    // that begin with a dot are the directory itself and its parent.
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] != '.') ids.insert(std::atoi(entry->d_name));
    }
    ::closedir(tasks);
    return ids;
}

// The threads that exist now and did not before.
std::set<int> NewThreads(const std::set<int>& before) {
    // Only additions count: a thread that was there before and has ended since makes no difference
    // to the result.
    std::set<int> added;
    for (int id : ThreadIds()) {
        if (!before.count(id)) added.insert(id);
    }
    return added;
}

std::string Utf8(std::u16string_view text) {
    return platform::Utf16ToUtf8(text);
}

// Message boxes: recorded, and answered with OK at once, or held open until
// the test closes them (with a watchdog, so no worker waits for ever).
class Boxes {
  public:
    // The whole answer is given inside the responder: it records the request, waits while the box
    // is held and then returns OK. A box is therefore open for exactly as long as this function
    // has not returned.
    Boxes()
        : responder_([this](const platform::MessageBoxRequest& request) {
              std::unique_lock lock(mutex_);
              // Recorded before the wait, so that Count and Last already show a box that is still
              // open.
              seen_.push_back(request);
              changed_.notify_all();
              // The wait gives up the mutex, which lets the test call Count, Last and CloseOne
              // meanwhile. Without Hold the condition is true at once and nothing waits.
              changed_.wait_for(lock, std::chrono::milliseconds(kWatchdogMs),
                                [this] { return !hold_ || closed_ > 0; });
              // Uses up one closing, so that one CloseOne answers one held box: closed_ goes from
              // 1 to 0 and the next box waits again. The test for zero keeps the count from going
              // negative when the box was not held or the watchdog ran out.
              if (closed_ > 0) --closed_;
              return platform::IDOK;
          }) {}
    // Must come before the click that opens the box; a box that is already answered cannot be held
    // afterwards.
    void Hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    // Closings are counted, so one made before its box opens is kept for that box.
    void CloseOne() {
        std::lock_guard lock(mutex_);
        ++closed_;
        changed_.notify_all();
    }
    size_t Count() {
        std::lock_guard lock(mutex_);
        return seen_.size();
    }
    // Needs at least one recorded box, so wait for Count first. The request is returned as a copy,
    // which can be read without the lock while further boxes arrive.
    platform::MessageBoxRequest Last() {
        std::lock_guard lock(mutex_);
        return seen_.back();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<platform::MessageBoxRequest> seen_;  // guarded by mutex_
    bool hold_ = false;                              // guarded by mutex_
    int closed_ = 0;                                 // guarded by mutex_
    // Declared last because its function uses the members above: they exist before it is
    // installed, and it is destroyed before them.
    platform::ScopedMessageBoxResponder responder_;
};

// Runs the form on the test's own thread with a clock that stands still until Advance moves it.
// Workers do their writes only while that thread pumps messages, so a test clicks, then waits with
// WaitFor or WaitForLines, and then checks. The list controls show the present state, while seen_
// keeps the full history, including lines that were cleared later.
class DemoFormTest : public ::testing::Test {
  protected:
    void SetUp() override { Start(BuildPath("bin/unicode/skein3.ocx")); }
    // Derived fixtures call this with another library. A failed ASSERT leaves Start early;
    // GoogleTest then skips the test body but still calls TearDown, where demo_ may be empty.
    void Start(const std::string& library) {
        // A sanitizer starts a helper thread of its own with the first thread
        // a process makes: let it exist before the threads are counted.
        std::thread([] {}).join();
        // Taken before the control is registered and the form made, so that threads started by
        // either count as new in TearDown.
        threadsBefore_ = ThreadIds();
        now_ = platform::GetTickCount64();
        // Installed before the form exists, so that no timer of a worker is measured against real
        // time. The function reads a member of the fixture, and TearDown therefore has to remove
        // it.
        platform::SetMessageClock([this] { return now_.load(); });
        ASSERT_EQ(RunRegsvr32(library), 0);
        FormObserver observer;
        // History entries look like "0 + Event - Thread 24" for a line and "0 cleared" for an
        // emptied list, in the order in which they happened.
        observer.LineAdded = [this](int column, std::u16string_view line) {
            seen_.push_back(std::to_string(column) + " + " + Utf8(line));
        };
        observer.ListCleared = [this](int column) {
            seen_.push_back(std::to_string(column) + " cleared");
        };
        platform::Result<std::unique_ptr<DemoForm>> demo = DemoForm::Create(observer);
        ASSERT_TRUE(demo) << demo.error().message;
        demo_ = std::move(*demo);
        demo_->Form().Show();
    }
    void TearDown() override {
        // The form goes first, while the clock and seen_, which its workers and observer may still
        // use, are in place. Only then is the clock that refers to this fixture taken away.
        demo_.reset();
        platform::SetMessageClock({});
        // A worker that has just ended may still be leaving its thread.
        EXPECT_TRUE(WaitFor([&] { return NewThreads(threadsBefore_).empty(); }))
            << NewThreads(threadsBefore_).size() << " threads were left behind";
    }

    // The default index of -1 names a control outside a control array, such as Text1 or lblInfo.
    template <class T = runtime::Control>
    T& Get(std::u16string_view name, int index = -1) {
        T* control = demo_->Form().Get<T>(name, int16_t(index));
        EXPECT_NE(control, nullptr) << Utf8(name) << "(" << index << ")";
        return *control;
    }
    void Click(std::u16string_view name, int index) {
        EXPECT_TRUE(demo_->Form().Click(Get(name, index)))
            << Utf8(name) << "(" << index << ") did not take the click";
    }
    // Reads what the list holds now; lines removed by a clear can be found only in seen_.
    std::vector<std::string> Lines(int column) {
        auto& list = Get<runtime::ListBox>(u"List1", column);
        std::vector<std::string> lines;
        for (int32_t i = 0; i < list.ListCount(); ++i) lines.push_back(Utf8(*list.List(i)));
        return lines;
    }
    std::string Caption(std::u16string_view name, int index) {
        return Utf8(Get<runtime::CommandButton>(name, index).Caption());
    }
    bool Enabled(std::u16string_view name, int index) { return Get(name, index).Enabled(); }
    // Pumps the form's messages until `done` holds.
    bool WaitFor(const std::function<bool()>& done) {
        // Pumping is what lets the workers go on: each write waits until the form's thread
        // retrieves it, so sleeping here instead would leave them blocked.
        return platform::PumpMessagesUntil(done, kWatchdogMs);
    }
    // Waits for at least `count` lines but then requires exactly that many, so a surplus line that
    // has already arrived fails the test.
    bool WaitForLines(int column, size_t count) {
        bool reached = WaitFor([&] { return Lines(column).size() >= count; });
        EXPECT_EQ(Lines(column).size(), count) << "column " << column;
        return reached;
    }
    // The time moves before the notice is given, so whatever the notice wakes reads the new time.
    void Advance(uint32_t ms) {
        now_ += ms;
        platform::NotifyClockAdvanced();
    }
    // The buttons of a column that only a running worker enables.
    std::vector<bool> ColumnButtons(int column) {
        // The order matters to callers that compare single entries: remove, event, modal box,
        // toggle, timer. Index 1 is thus the event button.
        std::vector<bool> enabled;
        for (const char16_t* name :
             {u"Command2", u"Command3", u"Command4", u"Command5", u"Command6"}) {
            enabled.push_back(Enabled(name, column));
        }
        return enabled;
    }

    // Stands before demo_, so that message boxes are answered from before the form is made until
    // after it is gone.
    Boxes boxes_;
    std::unique_ptr<DemoForm> demo_;
    std::vector<std::string> seen_;  // what the observer saw, on the form's thread
    // Atomic because the clock function may be called from a thread other than the one that
    // advances it.
    std::atomic<uint64_t> now_{0};
    std::set<int> threadsBefore_;
};

// The state of a column without a worker: all five buttons of ColumnButtons are disabled.
const std::vector<bool> kIdle(5, false);

// One expected control. The strings are borrowed, so whatever the pointers refer to must live
// until the table has been checked.
struct Placement {
    const char16_t* name;
    int index;
    const char* type;
    const char16_t* caption;  // null: the control has none
    int32_t left, top, width, height;
    bool enabled;
};

// The controls that exist once are written out as rows, and the loop adds seven rows for each
// column. Position, size and enabled state are then compared for every row, and the caption where
// there is one.
TEST_F(DemoFormTest, FormIsLaidOutAsItsTableSays) {
    runtime::Form& form = demo_->Form();
    EXPECT_EQ(Utf8(form.Caption()), "Skein test");
    EXPECT_EQ(form.ScaleWidth(), 9420);
    EXPECT_EQ(form.ScaleHeight(), 5415);
    std::vector<Placement> table = {
        {u"Command1", 0, "CommandButton", u"Iniciar normal/Start normal", 120, 120, 2175, 255,
         true},
        {u"Command1", 1, "CommandButton", u"Iniciar recur./Start recur.", 120, 480, 2175, 255,
         true},
        {u"Command1", 2, "CommandButton", u"Iniciar temp./Start timer", 120, 840, 2175, 255, true},
        {u"Label1", 0, "Label", u"Crear hilo normal/Create a normal thread", 2520, 120, 3375, 255,
         true},
        {u"Label1", 1, "Label", u"Crear hilo recursivo/Create a recursive thread", 2520, 480, 3495,
         255, true},
        {u"Label1", 2, "Label", u"Crear hilo temporizado (5 sg.)/Create a timer thread (5 sc.)",
         2520, 840, 4215, 255, true},
        {u"Text1", -1, "TextBox", nullptr, 6960, 120, 2295, 3135, true},
        {u"Frame1", -1, "Frame", u"Opciones/options", 6960, 3960, 2295, 1335, true},
        {u"Option1", 0, "OptionButton", u"Evento por defecto call the default event.", 120, 240,
         1935, 495, true},
        {u"Option1", 1, "OptionButton", u"Llamar una funci\u00f3n call a function", 120, 720, 1695,
         495, true},
    };
    // Columns start 2160 units apart and are 2175 wide, so neighbours share 15 units: column 0
    // ends at 2295 and column 1 starts at 2280.
    const int32_t lefts[] = {120, 2280, 4440};
    for (int c = 0; c < 3; ++c) {
        int32_t l = lefts[c];
        std::u16string n = platform::Utf8ToUtf16(std::to_string(c * 3 + 1));
        table.push_back({u"cmdTxt", c, "CommandButton", u"???", l, 1320, 2175, 255, false});
        table.push_back({u"List1", c, "ListBox", nullptr, l, 1560, 2175, 2400, true});
        // Static because the rows keep only c_str() pointers, which are read after the loop has
        // ended; strings local to one pass would be gone by then. The digits after the ampersands
        // run on across the columns: 1 to 3, 4 to 6 and 7 to 9.
        static const std::u16string remove[] = {u"&1 Eliminar/Remove", u"&4 Eliminar/Remove",
                                                u"&7 Eliminar/Remove"};
        static const std::u16string event[] = {u"&2 Evento/Event", u"&5 Evento/Event",
                                               u"&8 Evento/Event"};
        static const std::u16string modal[] = {u"&3 Di\u00e1logo Modal dialog",
                                               u"&6 Di\u00e1logo Modal dialog",
                                               u"&9 Di\u00e1logo Modal dialog"};
        table.push_back(
            {u"Command2", c, "CommandButton", remove[c].c_str(), l, 4080, 2175, 255, false});
        table.push_back(
            {u"Command3", c, "CommandButton", event[c].c_str(), l, 4320, 2175, 255, false});
        table.push_back(
            {u"Command4", c, "CommandButton", modal[c].c_str(), l, 4560, 2175, 255, false});
        table.push_back({u"Command5", c, "CommandButton", u"Alternar modo/Toggle state", l, 4800,
                         2175, 255, false});
        table.push_back(
            {u"Command6", c, "CommandButton", u"Temp/Timer (2/8 sg.)", l, 5040, 2175, 255, false});
    }
    for (const Placement& row : table) {
        SCOPED_TRACE(Utf8(row.name) + "(" + std::to_string(row.index) + ")");
        runtime::Control& control = Get(row.name, row.index);
        EXPECT_STREQ(control.TypeName(), row.type);
        EXPECT_EQ(control.Left(), row.left);
        EXPECT_EQ(control.Top(), row.top);
        EXPECT_EQ(control.Width(), row.width);
        EXPECT_EQ(control.Height(), row.height);
        EXPECT_EQ(control.Enabled(), row.enabled);
        if (!row.caption) continue;
        std::u16string caption;
        // The caption is read through the concrete type. A cast to another type gives null, so
        // only the matching line fills the string.
        if (auto* b = dynamic_cast<runtime::CommandButton*>(&control)) caption = b->Caption();
        if (auto* l = dynamic_cast<runtime::Label*>(&control)) caption = l->Caption();
        if (auto* f = dynamic_cast<runtime::Frame*>(&control)) caption = f->Caption();
        if (auto* o = dynamic_cast<runtime::OptionButton*>(&control)) caption = o->Caption();
        EXPECT_EQ(Utf8(caption), Utf8(row.caption));
    }
    auto& help = Get<runtime::TextBox>(u"Text1");
    EXPECT_TRUE(help.MultiLine());
    EXPECT_EQ(Utf8(help.Text()),
              "El punto de entrada del hilo\r\nser\u00e1, en cualquier caso,\r\n"
              " el indicado en opciones\r\nEl hilo recursivo ejecutar\u00e1\r\n"
              "1.000 llamadas. En ese punto\r\nser\u00e1 temporizado cada 10 sg.\r\n\r\n"
              "The thread's entry point\r\nwill be, in all cases,\r\nthe one set in options \r\n"
              "The recursive thread will\r\nperform 1.000 calls. Then \r\n"
              "it will be converted into\r\na timer thread with a \r\ntimeout value of 10 sc.\r\n");
    // The form's load selects the default-event option; both options sit in
    // the frame.
    EXPECT_TRUE(Get<runtime::OptionButton>(u"Option1", 0).Value());
    EXPECT_FALSE(Get<runtime::OptionButton>(u"Option1", 1).Value());
    // The options' positions in the table, such as 120 and 240 for the first, are relative to this
    // container and not to the form.
    EXPECT_EQ(Get(u"Option1", 0).Container(), &Get(u"Frame1"));
    EXPECT_EQ(Get(u"Option1", 1).Container(), &Get(u"Frame1"));
    EXPECT_EQ(Utf8(Get<runtime::Label>(u"lblInfo").Caption()), "");
}

// Repeats its tests with the ansi and the unicode library. SetUp replaces the base version instead
// of calling it, so one library is registered for a test and not two.
class Builds : public DemoFormTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override { Start(BuildPath("bin/") + GetParam() + "/skein3.ocx"); }
};

// The first line comes from the start alone, without a click on the event button; each click then
// adds exactly one, which makes three after two clicks.
TEST_P(Builds, NormalWorkerWithTheDefaultEventWritesALineAtStartAndOnePerEvent) {
    Click(u"Command1", 0);
    EXPECT_EQ(Caption(u"cmdTxt", 0), "Normal");
    EXPECT_FALSE(Enabled(u"Command1", 0));
    EXPECT_EQ(ColumnButtons(0), std::vector<bool>(5, true));
    WaitForLines(0, 1);
    Click(u"Command3", 0);
    WaitForLines(0, 2);
    Click(u"Command3", 0);
    WaitForLines(0, 3);
    EXPECT_EQ(Lines(0), std::vector<std::string>(3, "Event - Thread 24"));
    // Index 2 is the newest of three lines: the list has been scrolled to it.
    EXPECT_EQ(Get<runtime::ListBox>(u"List1", 0).TopIndex(), 2);
    EXPECT_TRUE(Lines(1).empty() && Lines(2).empty());
    // A worker in column 0 must not enable another column's buttons.
    EXPECT_EQ(ColumnButtons(1), kIdle);
}

INSTANTIATE_TEST_SUITE_P(AnsiAndUnicode, Builds, ::testing::Values("ansi", "unicode"));

// Shows that the start button and the column are independent: Command1(2) starts the timer worker,
// but its identifier puts it in column 24 - 23 = 1.
TEST_F(DemoFormTest, FunctionWorkersLandInTheColumnOfTheirIdentifier) {
    Click(u"Option1", 1);
    Click(u"Command1", 0);
    WaitForLines(0, 1);
    EXPECT_EQ(Lines(0), std::vector<std::string>{"Func A - Thread 24"});
    EXPECT_FALSE(Enabled(u"Command3", 0)) << "Event is for workers of the default event only";

    // The timer worker gets identifier 23 and so column 1.
    Click(u"Command1", 2);
    EXPECT_EQ(Caption(u"cmdTxt", 1), "Temporizado/Time-out");
    // The false entry is the event button, which stays disabled for a worker that runs a function.
    EXPECT_EQ(ColumnButtons(1), (std::vector<bool>{true, false, true, true, true}));
    WaitForLines(1, 1);
    // Exactly one interval of the timer worker, so one more line is due and no second one.
    Advance(5000);
    WaitForLines(1, 2);
    EXPECT_EQ(Lines(1), std::vector<std::string>(2, "Func C - Thread 23"));

    // Removing it frees the column and the button that started it.
    Click(u"Command2", 1);
    // The click only asks for the stop. The column is freed when the end of the worker reaches the
    // form's thread, which needs pumping.
    ASSERT_TRUE(WaitFor([&] { return !demo_->ColumnRunning(1); }));
    EXPECT_EQ(Caption(u"cmdTxt", 1), "???");
    EXPECT_TRUE(Lines(1).empty());
    // The button with index 2 comes back although the column was 1, so the form has to remember
    // which button started the worker.
    EXPECT_TRUE(Enabled(u"Command1", 2));
    EXPECT_EQ(ColumnButtons(1), kIdle);
    EXPECT_EQ(Lines(0).size(), 1u);
    EXPECT_EQ(Caption(u"cmdTxt", 0), "Normal");
}

TEST_F(DemoFormTest, RecursiveWorkerBecomesATenSecondTimerAfterAThousandEvents) {
    Click(u"Command1", 1);
    EXPECT_EQ(Caption(u"cmdTxt", 0), "Recursivo/recursive");
    // 1000 event lines, one clear and four lines of notice make 1005. The history is used because
    // the clear removes the first thousand from the list. Equality is enough, as the clock stands
    // still and no timer call can add a line.
    ASSERT_TRUE(WaitFor([&] { return seen_.size() == 1005; }));
    EXPECT_EQ(std::vector<std::string>(seen_.begin(), seen_.begin() + 1000),
              std::vector<std::string>(1000, "0 + Event - Thread 24"));
    EXPECT_EQ(std::vector<std::string>(seen_.begin() + 1000, seen_.end()),
              (std::vector<std::string>{"0 cleared", "0 + Hilo ha sido modificado",
                                        "0 + a intervalo de 10 sg.", "0 + Thread state has been",
                                        "0 + set to 10 sc. interval"}));
    // One full interval of the new timer. The list then holds the four lines of notice and one
    // event, which makes five.
    Advance(10000);
    WaitForLines(0, 5);
    EXPECT_EQ(Lines(0).back(), "Event - Thread 24");
    EXPECT_TRUE(demo_->ColumnRunning(0)) << "the count was reset before it could reach 1000";
}

TEST_F(DemoFormTest, ModalDialogBlocksOnlyItsOwnWorker) {
    Click(u"Command1", 0);  // 24, column 0
    Click(u"Command1", 2);  // 23, column 1, every 5 seconds
    WaitForLines(0, 1);
    WaitForLines(1, 1);
    // Set before the click, as the box would otherwise be answered at once and the worker would
    // not be blocked.
    boxes_.Hold();
    Click(u"Command4", 0);
    // The box is opened by the worker, some time after the click has returned, so its request has
    // to be waited for.
    ASSERT_TRUE(WaitFor([&] { return boxes_.Count() == 1; }));
    platform::MessageBoxRequest box = boxes_.Last();
    // Without an owner the box disables no window, and the form can still be clicked while it is
    // open.
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(Utf8(box.caption), "weftdemo");
    EXPECT_EQ(box.flags, platform::MB_OK | platform::MB_TOPMOST);
    EXPECT_EQ(Utf8(box.text),
              "Hola desde el segundo plano... Como puede ver, el hilo que ha\r\n"
              "disparado esta funci\u00f3n permanece a la espera de que se cierre\r\n"
              "la misma. No as\u00ed los restantes, ni la aplicaci\u00f3n.\r\n\r\n"
              "Hi from the  background...  As you  can see, the  thread that  is\r\n"
              "executing this  function is waiting for  the window to  be closed.\r\n"
              "But the others, and the application itself are still running.\r\n");

    // While the box is open the other worker answers events and its timer.
    Click(u"Command3", 0);  // queued behind the box
    Click(u"Command3", 1);
    // The second line is the event just asked for and the third, after 5000 ms, the timer's call;
    // both arrive while worker 24 is still held.
    WaitForLines(1, 2);
    Advance(5000);
    WaitForLines(1, 3);
    EXPECT_EQ(Lines(0).size(), 1u) << "worker 24 waits for its box";

    boxes_.CloseOne();
    // The event queued behind the box is handled now, so it was delayed and not lost.
    WaitForLines(0, 2);
    EXPECT_EQ(Lines(0).back(), "Event - Thread 24");
}

// Checks both intervals through the clock alone: two calls 2 seconds apart, then none at 6 seconds
// and one at 8 seconds after the second click.
TEST_F(DemoFormTest, TimerButtonAlternatesTwoAndEightSecondCalls) {
    Click(u"Command1", 0);
    WaitForLines(0, 1);
    Click(u"Command6", 0);
    Advance(2000);
    WaitForLines(0, 2);
    Advance(2000);
    WaitForLines(0, 3);
    EXPECT_EQ(Lines(0).back(), "Timer 2s.Func - Thread 24");

    Click(u"Command6", 0);
    // Three times the old interval but short of the new one. If the 2 second timer were still
    // running, its line would come before the event's and the checks below would fail.
    Advance(6000);
    platform::PumpWaitingMessages();  // a tick due by now would be posted to the worker here
    Click(u"Command3", 0);            // and so would come before this event
    WaitForLines(0, 4);
    EXPECT_EQ(Lines(0).back(), "Event - Thread 24");
    // 6000 + 2000 = 8000 ms since the switch, so the first call of the 8 second timer is due.
    Advance(2000);
    WaitForLines(0, 5);
    EXPECT_EQ(Lines(0).back(), "Timer 8s.Func - Thread 24");
}

TEST_F(DemoFormTest, ToggledNormalWorkerRunsToItsThousandthEventAndEnds) {
    Click(u"Command1", 0);
    WaitForLines(0, 1);
    Click(u"Command5", 0);
    ASSERT_TRUE(WaitFor([&] { return !demo_->ColumnRunning(0); }));
    // The line written at the start is one of the thousand, so the toggled worker adds 999. Unlike
    // a worker started as recursive, it then ends and does not turn into a timer.
    EXPECT_EQ(std::count(seen_.begin(), seen_.end(), "0 + Event - Thread 24"), 1000);
    // The clear is the last change seen, so no line is written into the column after its worker is
    // done.
    EXPECT_EQ(seen_.back(), "0 cleared");
    EXPECT_EQ(Caption(u"cmdTxt", 0), "???");
    EXPECT_TRUE(Lines(0).empty());
    EXPECT_TRUE(Enabled(u"Command1", 0));
    EXPECT_EQ(ColumnButtons(0), kIdle);
}

// The three kinds land in columns 0, 1 and 2 in the order of the clicks. Only columns 0 and 2 are
// waited for, as the recursive worker keeps adding lines and an exact count would not hold.
TEST_F(DemoFormTest, UnloadStopsEveryWorker) {
    for (int kind = 0; kind < 3; ++kind) Click(u"Command1", kind);
    WaitForLines(0, 1);
    WaitForLines(2, 1);
    // The recursive worker of column 1 is stopped while it runs.
    EXPECT_TRUE(demo_->Form().Unload());
    // Checked without pumping in between: the columns must be free by the time Unload returns.
    for (int c = 0; c < 3; ++c) {
        EXPECT_FALSE(demo_->ColumnRunning(c));
        EXPECT_EQ(Caption(u"cmdTxt", c), "???");
    }
    // TearDown checks that releasing the control left no thread behind.
}

// ---- A control that answers identifiers no column shows ----

class StandInTest : public DemoFormTest, public ::testing::WithParamInterface<int> {
  protected:
    // Uses a control that answers CreateThread with the identifier in the environment variable,
    // which is set before the form is made.
    void SetUp() override {
        ::setenv("STANDIN_THREAD_ID", std::to_string(GetParam()).c_str(), 1);
        Start(BuildPath("lib/weftdemo-tests/standin_thread.ocx"));
    }
    // The form is unloaded and the control released first; the variable is removed only when
    // neither needs it any more.
    void TearDown() override {
        DemoFormTest::TearDown();
        ::unsetenv("STANDIN_THREAD_ID");
    }
    // Reads the whole log again at each call, one entry for each line, so a later result also
    // holds the earlier calls. A file that cannot be opened gives an empty list.
    std::vector<std::string> Calls() {
        std::ifstream in(platform::PlatformRoot() + "/standin-calls.txt");
        std::vector<std::string> calls;
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        return calls;
    }
};

TEST_P(StandInTest, IdentifierWithoutAColumnChangesNoColumnAndIsTold) {
    int id = GetParam();
    Click(u"Command1", 0);
    std::string info = Utf8(Get<runtime::Label>(u"lblInfo").Caption());
    std::vector<std::string> calls{"CreateThread " + std::to_string(id) + " 0"};
    // An answer of 0 means that there is no worker, so the form only reports it. For the other
    // identifiers a StopThread must follow, or a worker would run with no column to show it.
    if (id == 0) {
        EXPECT_EQ(info, "No se pudo crear el hilo/The thread could not be created");
    } else {
        EXPECT_EQ(info, "Hilo " + std::to_string(id) + " sin columna, detenido/Thread " +
                            std::to_string(id) + " has no column: stopped");
        calls.push_back("StopThread " + std::to_string(id) + " -1");
    }
    // Compares the complete log, so an additional call to the control would fail the test as well.
    EXPECT_EQ(Calls(), calls);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Caption(u"cmdTxt", c), "???");
        EXPECT_EQ(ColumnButtons(c), kIdle);
    }
    // The start button stays usable after the failure, which the second click below relies on.
    EXPECT_TRUE(Enabled(u"Command1", 0));

    // A worker that lands in a column clears the information line.
    ::setenv("STANDIN_THREAD_ID", "23", 1);
    // 24 - 23 = 1, so the worker now lands in column 1 although the button clicked is again the
    // one with index 0.
    Click(u"Command1", 0);
    EXPECT_EQ(Utf8(Get<runtime::Label>(u"lblInfo").Caption()), "");
    EXPECT_EQ(Caption(u"cmdTxt", 1), "Normal");

    // Unloading stops 22, 23 and 24, ignoring their queues.
    demo_->Form().Unload();
    std::vector<std::string> all = Calls();
    // Only the last three calls are compared, as the number before them depends on the identifier:
    // two for 0 and three for the others. All three identifiers are stopped although only 23 was
    // started.
    EXPECT_EQ(
        std::vector<std::string>(all.end() - 3, all.end()),
        (std::vector<std::string>{"StopThread 22 -1", "StopThread 23 -1", "StopThread 24 -1"}));
}

// Each value falls outside columns 0 to 2: 24 - 21 = 3 is just past the end, 24 - 25 = -1 just
// before the start, and -1 gives 25. The value 0 stands for a failed creation.
INSTANTIATE_TEST_SUITE_P(Identifiers, StandInTest, ::testing::Values(0, 21, 25, -1));

}  // namespace
}  // namespace weftdemo
