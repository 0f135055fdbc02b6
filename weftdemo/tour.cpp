/*
 * Plays a fixed script of clicks and clock jumps against the demonstration form, waiting after
 * most of them for the effect to show before going on. Run installs the message clock and the
 * message box responder, creates the form with an observer that prints its changes, then acts
 * through Click and Advance and pumps messages in WaitFor. A failed wait or picture only sets a
 * flag, so the script goes on and the exit code is settled at the end. Workers come in through
 * ShowBox, which holds their box open until the script closes it.
 */
#include "weftdemo/tour.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>

#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "weftdemo/demo_form.h"

namespace weftdemo {

namespace {

// How long a step waits for what it expects, in real time.
constexpr uint32_t kStepTimeoutMs = 20000;

std::string Utf8(std::u16string_view text) {
    return platform::Utf16ToUtf8(text);
}

// The tour runs on the form's thread; message boxes come on the workers'
// threads. printMutex_ guards the output stream, which both print to;
// boxMutex_ guards the state of the one box a worker may hold open.
class Tour {
  public:
    Tour(std::ostream& out, std::string folder) : out_(out), folder_(std::move(folder)) {}
    // The installed clock function captures this object and reads now_, so it must be taken out
    // before the object goes.
    ~Tour() { platform::SetMessageClock({}); }

    int Run();

  private:
    // ---- Output (the form's thread and the workers' boxes) ----
    void Print(const std::string& line) {
        // The lock covers one whole line. A box prints its text through several calls, so lines
        // from the form's thread can fall between them.
        std::lock_guard lock(printMutex_);
        out_ << line << '\n';
    }
    void Step(const std::string& what) { Print("== " + what); }
    FormObserver Observer();
    int ShowBox(const platform::MessageBoxRequest& request);

    // ---- Acting on the form ----
    runtime::Control& Find(std::u16string_view name, int index) {
        runtime::Control* control = demo_->Form().Find(name, int16_t(index));
        assert(control && "the tour names the form's controls");
        return *control;
    }
    void Click(std::u16string_view name, int index);
    // Moves the message clock forward; timers due by then tick as the
    // form's thread pumps.
    void Advance(uint32_t ms);
    // Pumps the form's messages until `done`; a time-out fails the tour.
    bool WaitFor(const std::string& what, const std::function<bool()>& done);
    int Lines(int column) {
        return demo_->Form().Get<runtime::ListBox>(u"List1", column)->ListCount();
    }
    bool WaitForLines(int column, int count);
    // Waits for the four lines that tell of a worker's switch to 10-second
    // calls; by then the calls are armed.
    bool WaitForSwitchToTimer(int column);
    void Picture(const std::string& name);

    std::ostream& out_;
    std::string folder_;
    std::mutex printMutex_;
    // Null until Run has created the form; Find, Lines and Picture need it set. Declared after the
    // stream and printMutex_, it is destroyed before them, so the observer can still print during
    // teardown.
    std::unique_ptr<DemoForm> demo_;
    // Atomic so that the clock function can be read on another thread while Advance adds to it.
    std::atomic<uint64_t> now_{0};
    int pictures_ = 0;
    // Once set it stays set, so a later step that succeeds cannot hide an earlier failure.
    bool failed_ = false;

    // The modal box of a worker stays open until the tour closes it.
    std::mutex boxMutex_;
    std::condition_variable boxChanged_;
    bool boxOpen_ = false;   // guarded by boxMutex_
    bool closeBox_ = false;  // guarded by boxMutex_
};

FormObserver Tour::Observer() {
    FormObserver observer;
    observer.LineAdded = [this](int column, std::u16string_view line) {
        Print("List1(" + std::to_string(column) + ") + " + Utf8(line));
    };
    observer.ListCleared = [this](int column) {
        Print("List1(" + std::to_string(column) + ") cleared");
    };
    observer.CaptionChanged = [this](std::u16string_view name, int index,
                                     std::u16string_view caption) {
        std::string control = Utf8(name);
        // A negative index means the name stands alone; index 0 gives "cmdTxt(0)".
        if (index >= 0) control += "(" + std::to_string(index) + ")";
        Print(control + " caption \"" + Utf8(caption) + "\"");
    };
    return observer;
}

int Tour::ShowBox(const platform::MessageBoxRequest& request) {
    Print("[message box] " + Utf8(request.caption));
    std::string text = Utf8(request.text);
    // Splits at line feeds and drops a carriage return before them. "A\r\nB" has size 4: the first
    // pass finds the feed at 2 and prints "A", the second starts at 3 and prints "B", and start
    // becomes 5, which ends the loop. Blank lines are kept, but a final line feed adds none.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Print("  | " + line);
        start = end + 1;
    }
    std::unique_lock lock(boxMutex_);
    // Set only after the whole text is printed, so the tour cannot go on before the box's text is
    // out. The wait below releases boxMutex_, which lets the tour read this flag and set
    // closeBox_.
    boxOpen_ = true;
    boxChanged_.notify_all();
    // A watchdog: a tour that stops before closing the box must not leave
    // the worker waiting for ever.
    boxChanged_.wait_for(lock, std::chrono::milliseconds(kStepTimeoutMs),
                         [this] { return closeBox_; });
    boxOpen_ = false;
    // Reset so that the next box waits for its own answer.
    closeBox_ = false;
    // Takes printMutex_ while boxMutex_ is held. Code that takes boxMutex_ while holding
    // printMutex_ would reverse this order and could deadlock.
    Print("[answered] ok");
    return platform::IDOK;
}

void Tour::Click(std::u16string_view name, int index) {
    runtime::Control& control = Find(name, index);
    std::string caption;
    if (auto* button = dynamic_cast<runtime::CommandButton*>(&control))
        caption = Utf8(button->Caption());
    if (auto* option = dynamic_cast<runtime::OptionButton*>(&control))
        caption = Utf8(option->Caption());
    // Printed before the click is carried out, so the lines the click causes follow it in the
    // output.
    Print("click " + Utf8(name) + "(" + std::to_string(index) + ") \"" + caption + "\"" +
          (control.EffectivelyEnabled() ? "" : " (disabled: nothing happens)"));
    demo_->Form().Click(control);
}

void Tour::Advance(uint32_t ms) {
    Print("-- " + std::to_string(ms / 1000) + " s pass");
    // The new time must be in place before the notification, or whoever it wakes would still read
    // the old one.
    now_ += ms;
    platform::NotifyClockAdvanced();
}

bool Tour::WaitFor(const std::string& what, const std::function<bool()>& done) {
    if (platform::PumpMessagesUntil(done, kStepTimeoutMs)) return true;
    // The test looks for "!!" in the output, so this prefix must stay on failure lines only.
    Print("!! time-out waiting for " + what);
    failed_ = true;
    return false;
}

bool Tour::WaitForLines(int column, int count) {
    return WaitFor(
        "List1(" + std::to_string(column) + ") to hold " + std::to_string(count) + " lines",
        [=, this] { return Lines(column) == count; });
}

bool Tour::WaitForSwitchToTimer(int column) {
    return WaitFor("List1(" + std::to_string(column) + ") to tell of the switch", [=, this] {
        auto* list = demo_->Form().Get<runtime::ListBox>(u"List1", int16_t(column));
        // The count is tested first, so the fourth line, index 3, is read only when it exists.
        return list->ListCount() == 4 && *list->List(3) == u"set to 10 sc. interval";
    });
}

void Tour::Picture(const std::string& name) {
    char number[16];
    // Counts up before use, so the first picture is "01-loaded.png". A failed save still uses up
    // its number.
    std::snprintf(number, sizeof number, "%02d-", ++pictures_);
    std::string path = folder_ + "/" + number + name + ".png";
    platform::Status saved = demo_->Form().SaveAsPng(path);
    if (!saved) {
        Print("!! cannot save " + path + ": " + saved.error().message);
        failed_ = true;
        return;
    }
    Print("picture " + path);
}

int Tour::Run() {
    if (!platform::MakeDirectories(folder_)) {
        Print("!! cannot make the picture folder " + folder_);
        return 1;
    }
    // Starts from the system's tick count so that time does not jump back when the clock is
    // switched, and is set before the clock function can be called.
    now_ = platform::GetTickCount64();
    platform::SetMessageClock([this] { return now_.load(); });
    platform::ScopedMessageBoxResponder boxes(
        [this](const platform::MessageBoxRequest& request) { return ShowBox(request); });

    Step("Main: the form is loaded and shown");
    platform::Result<std::unique_ptr<DemoForm>> demo = DemoForm::Create(Observer());
    if (!demo) {
        Print("!! " + demo.error().message);
        return 1;
    }
    demo_ = std::move(*demo);
    demo_->Form().Show();
    Print("Form1 caption \"" + Utf8(demo_->Form().Caption()) + "\"");
    Picture("loaded");

    Step("option \"Evento por defecto\": start a normal worker, then press Event twice");
    Click(u"Command1", 0);
    WaitForLines(0, 1);
    Click(u"Command3", 0);
    WaitForLines(0, 2);
    Click(u"Command3", 0);
    WaitForLines(0, 3);
    Picture("normal-worker-events");

    Step("start a recursive worker: 1000 events, then a 10-second timer");
    Click(u"Command1", 1);
    WaitForSwitchToTimer(1);
    Advance(10000);
    // Four lines tell of the switch; the fifth is the first 10-second call.
    WaitForLines(1, 5);

    Step("start a timer worker: one event now, one every 5 seconds");
    Click(u"Command1", 2);
    WaitForLines(2, 1);
    Advance(5000);
    WaitForLines(2, 2);
    Picture("three-workers");

    Step("modal dialog on column 0: the other columns go on while it is open");
    Click(u"Command4", 0);
    WaitFor("the message box", [this] {
        std::lock_guard lock(boxMutex_);
        return boxOpen_;
    });
    // Counted just before the click, so the wait asks for one more line whatever the earlier steps
    // left in the list.
    int lines1 = Lines(1);
    Click(u"Command3", 1);
    WaitForLines(1, lines1 + 1);
    int lines0 = Lines(0);
    Click(u"Command3", 0);  // waits behind the box on worker 24
    Picture("modal-dialog-open");
    {
        std::lock_guard lock(boxMutex_);
        // Changed under the mutex so that the worker cannot miss the wake-up between testing the
        // flag and going to sleep.
        closeBox_ = true;
        boxChanged_.notify_all();
    }
    WaitForLines(0, lines0 + 1);

    Step("timer twice on column 2: every 2 seconds, then every 8 seconds");
    Click(u"Command6", 2);
    int lines2 = Lines(2);
    // Two separate jumps, each with its own wait, check one tick at a time. The jumps of this step
    // add up to 12 seconds, enough for column 1's 10-second timer to fall due as well, so only
    // column 2 is counted.
    Advance(2000);
    WaitForLines(2, lines2 + 1);
    Advance(2000);
    WaitForLines(2, lines2 + 2);
    Click(u"Command6", 2);
    Advance(8000);
    WaitForLines(2, lines2 + 3);
    Picture("timer-switched");

    Step("toggle column 0 into recursive mode: it runs to 1000 events and ends");
    Click(u"Command5", 0);
    WaitFor("column 0 to end", [this] { return !demo_->ColumnRunning(0); });

    Step("remove the workers of columns 1 and 2");
    Click(u"Command2", 1);
    Click(u"Command2", 2);
    // Both clicks are made before waiting, so the two workers may end in either order.
    WaitFor("columns 1 and 2 to end",
            [this] { return !demo_->ColumnRunning(1) && !demo_->ColumnRunning(2); });
    Picture("all-removed");

    Step("option \"Llamar una funci\u00f3n\": the same three workers calling functions");
    Click(u"Option1", 1);
    Click(u"Command1", 0);
    // Counts start from 1 again, which needs the lists emptied since the first round.
    WaitForLines(0, 1);
    Click(u"Command3", 0);
    Click(u"Command1", 1);
    WaitForSwitchToTimer(1);
    Advance(10000);
    WaitForLines(1, 5);
    Click(u"Command1", 2);
    WaitForLines(2, 1);
    Advance(5000);
    WaitForLines(2, 2);
    Picture("function-workers");

    Step("unload the form: every worker is stopped");
    demo_->Form().Unload();
    for (int c = 0; c < kColumns; ++c) {
        Print("column " + std::to_string(c) +
              (demo_->ColumnRunning(c) ? " still running" : " idle"));
        // Checked straight after Unload without pumping, so the workers must have ended by the
        // time it returns.
        if (demo_->ColumnRunning(c)) failed_ = true;
    }
    // The form goes while the clock and the box responder are still installed, and before the
    // closing line is printed.
    demo_.reset();
    Print(failed_ ? "tour failed" : "tour complete");
    return failed_ ? 1 : 0;
}

}  // namespace

int RunTour(std::ostream& out, const std::string& pictureFolder) {
    return Tour(out, pictureFolder).Run();
}

}  // namespace weftdemo
