// Who answers a system dialog (a message box, the folder-browse dialog):
// the responder a program installs (tests), else the presenter a display
// backend installs; neither means the dialog is answered headless.
//
// Threads: any thread; the mutex guards both functions.
#pragma once

#include <mutex>
#include <utility>

namespace platform {

template <class Answerer>
class Answerers {
  public:
    // Each returns the one installed before.
    Answerer SetResponder(Answerer responder) { return Swap(responder_, std::move(responder)); }
    Answerer SetPresenter(Answerer presenter) { return Swap(presenter_, std::move(presenter)); }
    // The responder, else the presenter; empty when neither is installed.
    Answerer Current() const {
        std::lock_guard lock(mutex_);
        return responder_ ? responder_ : presenter_;
    }

  private:
    Answerer Swap(Answerer& slot, Answerer next) {
        std::lock_guard lock(mutex_);
        std::swap(slot, next);
        return next;
    }
    mutable std::mutex mutex_;
    Answerer responder_;  // guarded by mutex_
    Answerer presenter_;  // guarded by mutex_
};

}  // namespace platform
