// Who answers a system dialog (a message box, the folder-browse dialog):
// the responder a program installs (tests), else the presenter that shows
// real dialogs (installed by the run time), used only while a display
// backend runs and no scripted answers are set; otherwise the dialog is
// answered headless.
//
// Threads: any thread; the mutex guards both functions.
#pragma once

#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/display_backend.h"

namespace platform {

template <class Answerer>
class Answerers {
  public:
    // Each returns the one installed before.
    Answerer SetResponder(Answerer responder) { return Swap(responder_, std::move(responder)); }
    Answerer SetPresenter(Answerer presenter) { return Swap(presenter_, std::move(presenter)); }
    // The responder; else the presenter, while a display backend runs and
    // the environment variable `script` (the headless answers) is unset;
    // else empty.
    Answerer Current(const char* script) const {
        Answerer responder, presenter;
        {
            std::lock_guard lock(mutex_);
            responder = responder_;
            presenter = presenter_;
        }
        if (responder) return responder;
        if (!presenter || std::getenv(script) != nullptr || DisplayPresenter() == nullptr)
            return {};
        return presenter;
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
