// skeinsign a|u|A|U: registers ("a", "u") or unregisters ("A", "U") the ansi
// or unicode build of the thread control through the registration tool.
#include <string>
#include <vector>

#include "platform/process.h"
#include "skeinsign/skeinsign.h"

int main(int argc, char** argv) {
    return skeinsign::Run(
        platform::JoinCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
}
