// The registration launcher: runs the system's registration tool on one of
// the two builds of the thread control, "skein3.ocx" in the subfolder "ansi"
// or "unicode" of the current folder, and waits until the tool has ended.
//
// The whole program is Run, so that tests drive it as a user would; main
// only hands over the text after the program's name.
#pragma once

#include <string_view>

namespace skeinsign {

inline constexpr char16_t kUsageCaption[] = u"Uso/Usage";
inline constexpr char16_t kUsageText[] =
    u"'skeinsign [a/u]' para registrar la versión ansi (9x) o unicode (NT)     \n"
    u"'skeinsign [a/u]' to register the ansi (9x) or unicode version (NT)\n"
    u"\n"
    u"'skeinsign [A/U]' para eliminar la librería del registro\n"
    u"'skeinsign [A/U]' to remove the library from the registry\n"
    u"\n";

// The tool's command line for the first character of the argument text
// ("a", "u", "A" or "U"; the rest is ignored), or null when it picks none.
const char* CommandFor(std::string_view arguments);

// Runs the launcher on the argument text and returns the exit code: 0 once
// the tool has ended or when it could not be started (the tool reports its
// own outcome; a tool that cannot be started is not reported); without a
// command, the usage box's answer.
int Run(std::string_view arguments);

}  // namespace skeinsign
