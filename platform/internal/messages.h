// What the message queues and the windows share behind the platform's
// interface: the queue of a thread, posting and sending into one, its
// timers, and the window lookups the queue needs to filter and dispatch.
#pragma once

#include <memory>

#include "platform/window.h"

namespace platform::detail {

struct MessageQueue;

// The calling thread's queue, made on first use; the thread holds it.
const std::shared_ptr<MessageQueue>& CurrentQueue();

bool PostToQueue(MessageQueue& queue, const MSG& msg);
// Hands the message to the queue's owner and waits for its answer, handling
// messages sent to the calling thread meanwhile. 0 when the owner ends first.
LRESULT SendToQueue(MessageQueue& queue, HWND window, uint32_t message, WPARAM wParam,
                    LPARAM lParam);
void SetQueueTimer(MessageQueue& queue, HWND window, uintptr_t id, uint32_t elapseMs,
                   TIMERPROC timerProc);
bool KillQueueTimer(MessageQueue& queue, HWND window, uintptr_t id);
// Drops the timers and the posted messages of a destroyed window. Called on
// the queue's owner thread.
void ForgetWindow(MessageQueue& queue, HWND window);

// From the window table: forgets the windows of a thread that has ended,
// without a message (no thread is left to run their procedures): their
// handles are no longer valid.
void ForgetThreadWindows(uint32_t threadId);
// From the window table: the window's procedure (null when it is gone), and
// whether `window` is `ancestor` or lies below it.
WNDPROC WindowProcedure(HWND window);
bool IsWindowOrDescendant(HWND window, HWND ancestor);

}  // namespace platform::detail
