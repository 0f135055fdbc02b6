// The guided tour: the demonstration form driven from code as a person would
// drive it, for machines without a display. It starts each kind of worker
// with each option, presses Event, opens the modal dialog on one worker and
// answers it while the other columns go on, toggles a worker's mode, switches
// a timer twice, removes workers and unloads the form. It prints every step,
// every line the lists gain, every caption change and every message box, and
// saves PNG pictures of the form at the steps.
//
// Time passes on the message clock, which the tour moves forward itself, so
// the automatic calls of 2, 5, 8 and 10 seconds tick at once and in a fixed
// order.
//
// Threads: runs on the calling thread, which becomes the form's thread.
#pragma once

#include <ostream>
#include <string>

namespace weftdemo {

// Runs the tour, printing to `out` and saving pictures into `pictureFolder`
// (made when missing). Returns the program's exit code: 0 when every step
// saw what it waited for, 1 when a step timed out or the form could not be
// made.
int RunTour(std::ostream& out, const std::string& pictureFolder);

}  // namespace weftdemo
