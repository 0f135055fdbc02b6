/*
 * Turns the first character of the argument text into a fixed command line and runs it, or shows
 * the usage box.
 */
#include "skeinsign/skeinsign.h"

#include "platform/msgbox.h"
#include "platform/process.h"

namespace skeinsign {

const char* CommandFor(std::string_view arguments) {
    // Calling front() on an empty view is undefined.
    if (arguments.empty()) return nullptr;
    // Case matters: "Ux" unregisters the unicode build, while " u" begins with a space and gets
    // null.
    switch (arguments.front()) {
        case 'a': return "regsvr32 .\\ansi\\skein3.ocx";
        case 'u': return "regsvr32 .\\unicode\\skein3.ocx";
        case 'A': return "regsvr32 /u .\\ansi\\skein3.ocx";
        case 'U': return "regsvr32 /u .\\unicode\\skein3.ocx";
        default: return nullptr;
    }
}

int Run(std::string_view arguments) {
    const char* command = CommandFor(arguments);
    if (!command) {
        return platform::MessageBox(nullptr, kUsageText, kUsageCaption,
                                    platform::MB_OK | platform::MB_ICONINFORMATION);
    }
    // The tool is found through the PATH search and inherits this program's
    // environment and current folder.
    platform::Result<platform::Process> tool = platform::Process::Start(command);
    if (!tool) return 0;
    // Without the wait, Run could return while the tool is still working.
    tool->Wait();
    return 0;
}

}  // namespace skeinsign
