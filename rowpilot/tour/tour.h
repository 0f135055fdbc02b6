// The record navigation bar's tour: a small data-entry form for a branch
// table in an SQLite database, driven from code through a move, an add, an
// edit, a save, an undo and a delete. The text boxes are bound to the bar's
// recordset: they show the current record after every move and hand their
// edits to it on Save. It prints every
// event of the bar and every message box, and saves a picture of the form
// after each step.
//
// Needs ADODB.Connection and ADODB.Recordset registered (regsvr32 adodb.dll).
// Threads: runs on the calling thread, which becomes the form's thread.
#pragma once

#include <ostream>
#include <string>

namespace rowpilot {

// Makes "branches.db" with five branches in `folder` (made when missing,
// the database replaced), runs the tour and saves the pictures there.
// Returns 0 when every step saw what it expected, 1 otherwise.
int RunTour(std::ostream& out, const std::string& folder);

}  // namespace rowpilot
