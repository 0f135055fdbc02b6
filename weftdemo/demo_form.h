// The demonstration program's one form: three columns, each showing one
// worker of the thread control Thread1 ("Skein.Thread", created through the
// registry), with buttons that start a normal, recursive or timer worker,
// ask it for one more event or a modal message box on its own thread,
// toggle its mode, switch its timer and stop it.
//
// A worker lands in column 24 - nThreadID: the control hands out the
// identifiers 24, 23 and 22. A CreateThread that returns 0 or another
// identifier changes no column; the form says so in its information line
// (and stops such a worker at once, as no column can show it).
//
// Threads and locks:
//   - The form, its controls, StartedBy and the running flags belong to the
//     thread that called Create (the form's thread); it must retrieve its
//     messages for the workers' writes and the automatic calls to go on.
//   - The program's functions and both event handlers run on the worker
//     threads. They count in CallCount and read TimerToggle, both atomics;
//     every change they make to the form is sent to the form's thread
//     (FormThread) and waits there, so workers never touch a control.
//   - Thread1's methods may be called from any thread (SwitchToTimer calls
//     ModifyThread on the worker).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/events.h"
#include "platform/result.h"
#include "runtime/controls.h"
#include "runtime/form.h"
#include "weftdemo/form_thread.h"

namespace weftdemo {

inline constexpr int kColumns = 3;
inline constexpr char16_t kThreadProgId[] = u"Skein.Thread";

// What a person looking at the form sees change. Called on the form's thread.
struct FormObserver {
    std::function<void(int column, std::u16string_view line)> LineAdded;
    std::function<void(int column)> ListCleared;
    // A caption of a control (index -1 outside a control array).
    std::function<void(std::u16string_view name, int index, std::u16string_view caption)>
        CaptionChanged;
};

class DemoForm {
  public:
    // The startup procedure: creates Thread1 and connects its events, fills
    // the function table, builds the form and loads it (selecting the
    // default-event option). Fails with the reason when the control cannot
    // be created or connected.
    static platform::Result<std::unique_ptr<DemoForm>> Create(FormObserver observer = {});
    // Unloads the form when still loaded, then releases Thread1.
    ~DemoForm();
    DemoForm(const DemoForm&) = delete;
    DemoForm& operator=(const DemoForm&) = delete;

    runtime::Form& Form() { return form_; }
    // Whether a worker is shown in the column (started and not yet done).
    bool ColumnRunning(int column) const { return running_[column]; }

  private:
    DemoForm(FormObserver observer, std::unique_ptr<FormThread> formThread);
    platform::Status ConnectThread1();
    void BuildForm();
    template <class T>
    T& Place(std::u16string name, int index, int32_t left, int32_t top, int32_t width,
             int32_t height, runtime::Control* container = nullptr);
    void SetCaption(runtime::CommandButton& button, std::u16string caption);
    void SetInfo(std::u16string text);

    // ---- Thread1 ----
    int32_t CallThread1(std::u16string_view method, std::vector<host::Variant> args);

    // ---- The form's handlers (form's thread) ----
    void StartClick(int kind);
    void ColumnClick(int command, int column);
    void FormUnload();

    // ---- The program's functions and event handlers (worker threads) ----
    int32_t CountingFunction(char16_t letter, int tableIndex, int32_t id);
    int32_t TimerFunction(std::u16string_view prefix, int32_t id);
    int32_t ShowModalMessage(int32_t id);
    int32_t ThreadFunc(int32_t id);
    void ThreadDone(int32_t id);
    void WriteLine(int column, std::u16string text);
    int16_t Count(int column, int32_t id, int32_t function);
    void SwitchToTimer(int column, int32_t id, int32_t function);

    FormObserver observer_;
    std::unique_ptr<FormThread> formThread_;
    runtime::Form form_{u"Form1"};
    host::ComPtr<host::IDispatch> thread1_;
    host::ComPtr<host::EventSink> sink_;
    uint32_t cookie_ = 0;

    // Module state, by column unless stated.
    std::array<int32_t, 6> funcTable_{};  // FuncA, FuncB, FuncC, ShowModalMessage, 2 s, 8 s
    std::array<std::atomic<int16_t>, kColumns> callCount_{};
    std::array<int16_t, kColumns> startedBy_{};
    std::array<std::atomic<int16_t>, kColumns> timerToggle_{};
    std::array<bool, kColumns> running_{};
    bool unloaded_ = false;

    // The controls, by index.
    std::array<runtime::CommandButton*, kColumns> command1_{}, cmdTxt_{}, command2_{}, command3_{},
        command4_{}, command5_{}, command6_{};
    std::array<runtime::ListBox*, kColumns> list1_{};
    std::array<runtime::OptionButton*, 2> option1_{};
    runtime::Label* info_ = nullptr;
};

}  // namespace weftdemo
