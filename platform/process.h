// Starting programs. A command line is split into words as the original's
// run time splits it (blanks separate words, double quotes group them, a
// backslash before a quote escapes it); the first word is the program, found
// through the PATH search when it has no folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

std::vector<std::string> SplitCommandLine(std::string_view commandLine);

class Process {
  public:
    // Starts the command line; error code 2 when the program is not found.
    static Result<Process> Start(std::string_view commandLine);

    Process(Process&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // A process not waited for is waited for here, so none is left behind.
    ~Process();

    int pid() const { return pid_; }
    // Waits for the end; the exit code, or 128 + the signal that ended it.
    int Wait();

  private:
    explicit Process(int pid) : pid_(pid) {}
    int pid_ = -1;
};

}  // namespace platform
