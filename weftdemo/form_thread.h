// Calls from worker threads into the form's thread.
//
// The form and its controls belong to the thread that made them. The thread
// control runs the program's functions and event handlers on its worker
// threads, and these write into the form's lists; each such write is sent to
// a hidden window of the form's thread and runs there when that thread
// retrieves its messages, while the worker waits for it, as a write into a
// control's window from another thread does on the original system.
//
// Threads: Run may be called from any thread; from the form's thread it
// calls at once. The object is made and destroyed on the form's thread,
// after every worker that could call Run has ended.
#pragma once

#include <functional>
#include <memory>

#include "platform/handles.h"
#include "platform/result.h"

namespace weftdemo {

class FormThread {
  public:
    // Makes the hidden window on the calling thread; fails when the
    // platform refuses the window.
    static platform::Result<std::unique_ptr<FormThread>> Create();
    ~FormThread();
    FormThread(const FormThread&) = delete;
    FormThread& operator=(const FormThread&) = delete;

    // Runs `work` on the form's thread and returns when it has run.
    void Run(const std::function<void()>& work) const;

  private:
    explicit FormThread(platform::HWND window) : window_(window) {}
    platform::HWND window_;
};

}  // namespace weftdemo
