// cuescope_install [-u]: lists the add-in for the development environment
// (the entry "CueScope.Connect" with the value "0" in the section
// "Add-Ins32" of "vbaddin.ini" in the Windows folder), or with -u takes it
// out again. The add-in itself never writes this entry.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/profile.h"

int main(int argc, char** argv) {
    const bool remove = argc == 2 && std::strcmp(argv[1], "-u") == 0;
    if (argc > 2 || (argc == 2 && !remove)) {
        std::fprintf(stderr, "usage: cuescope_install [-u]\n");
        return 2;
    }
    std::optional<std::string_view> value;
    if (!remove) value = "0";
    platform::Status written =
        platform::WritePrivateProfileString("Add-Ins32", "CueScope.Connect", value, "vbaddin.ini");
    if (!written) {
        std::fprintf(stderr, "cuescope_install: %s: %s\n",
                     platform::ProfilePath("vbaddin.ini").c_str(), written.error().message.c_str());
        return 1;
    }
    return 0;
}
