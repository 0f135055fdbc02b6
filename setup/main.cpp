// setup [-u]: installs or uninstalls the control library "Roster30.ocx".
#include <string>
#include <vector>

#include "platform/process.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
    return setup::Run(platform::JoinCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
}
