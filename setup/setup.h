// The control installer: registers or unregisters the control library
// "Roster30.ocx" after asking the user, and records it in (or removes it
// from) the dependency file "SWDEPEND.INI" in the Windows folder.
//
// The whole program is Run, so that tests drive it as a user would, with
// every box answered by a message-box responder; main only hands over the
// text after the program's name.
#pragma once

#include <string_view>

namespace setup {

inline constexpr char16_t kCaption[] = u"Roster30 OCX Setup";
inline constexpr char kLibraryName[] = "Roster30.ocx";
inline constexpr char kDependencyFile[] = "SWDEPEND.INI";

// Runs the installer on the argument text: empty installs, exactly "-u" or
// "-U" uninstalls, anything else shows the usage box. Every outcome, success
// or failure, is told to the user in a box; the result is the exit code,
// always 0.
int Run(std::string_view arguments);

}  // namespace setup
