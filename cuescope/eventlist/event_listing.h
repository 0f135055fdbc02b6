// What the eventlist program does: opens a project or form file in the
// development environment, loads the add-in, and plays the part of a person
// who clicks each control of each form's designer in turn (one member of a
// control array stands for the array), then the designer's empty surface,
// and prints what the add-in's tool window shows after each step:
//
//     frmMain.Command1: Click (4), GotFocus (8)
//     frmMain.Form: Load (12)
//
// the form, the combo's text, then the list's entries in order, each with
// the line (1-based in the code section) of its procedure's declaration,
// found by clicking the entry and reading the caret. Menus are left out: a
// person cannot select them on the designer.
//
// Failures: a project or form file that cannot be read gives its error
// (naming the file and line); an add-in that is not registered, or a
// picture that cannot be written, gives an error too. What was printed up to
// then stays printed.
//
// Threads: the calling thread becomes the environment's user-interface
// thread and pumps its messages while waiting for the fallback timer.
#pragma once

#include <ostream>
#include <string>

#include "platform/result.h"

namespace cuescope {

// Lists `path` to `out`; with `pictureFolder` not empty, saves a picture of
// the tool window per form there as "<form>.png".
platform::Status ListProjectEvents(const std::string& path, const std::string& pictureFolder,
                                   std::ostream& out);

}  // namespace cuescope
