/*
 * Turns a command line into a child process and collects its exit code. Start splits the line,
 * resolves the first word to a program file and spawns it; the resulting Process owns the pid
 * until Wait reaps the child or a move hands it on. A pid_ of -1 marks an object that owns
 * nothing.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"

extern char** environ;

namespace platform {

namespace {

// The program file for a name as the command line gives it: with a folder
// as it stands; without one, the running program's folder and then the
// current folder are looked at, and otherwise the name is left for the PATH
// search.
std::string ProgramPath(const std::string& name) {
    std::string path = NativePath(name);
    if (HasDirectory(path)) return path;
    for (const std::string& dir : {ExecutableDirectory(), std::string(".")}) {
        std::string candidate = dir + "/" + path;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return path;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        std::string word;
        bool quoted = false;
        for (; i < s.size(); ++i) {
            char c = s[i];
            // Tested before the plain quote, so an escaped quote becomes part of the word and
            // doesn't open or close a group. Any other backslash is kept as it is.
            if (c == '\\' && i + 1 < s.size() && s[i + 1] == '"') {
                word += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if ((c == ' ' || c == '\t') && !quoted) {
                break;
            } else {
                word += c;
            }
        }
        // A word is stored even when empty, so "" on the command line yields an empty argument.
        words.push_back(std::move(word));
    }
    return words;
}

std::string JoinCommandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        // Compares addresses, not text, so a later word equal to the first still gets its blank.
        if (&word != &words.front()) line += ' ';
        if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
            line += word;
            continue;
        }
        line += '"';
        for (char c : word) {
            if (c == '"') line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

Result<Process> Process::Start(std::string_view commandLine) {
    std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.empty()) return Error{2, "empty command line"};
    std::vector<char*> argv;
    // These pointers refer to the buffers inside words, which must stay unchanged until the spawn
    // call returns.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    std::string program = ProgramPath(words[0]);
    // Only a bare name goes to posix_spawnp for the PATH search. The child's argv[0] stays the
    // word as typed, not the resolved path.
    int rc = HasDirectory(program)
                 ? ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                 : ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        return Error{rc == ENOENT ? 2L : static_cast<long>(rc),
                     "cannot start " + words[0] + ": " + std::strerror(rc)};
    }
    return Process(pid);
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // Blocks until the child held so far has ended; overwriting its pid would leave it
        // unreaped.
        if (pid_ > 0) Wait();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

Process::~Process() {
    if (pid_ > 0) Wait();
}

int Process::Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    // Cleared even after a failure, so a second Wait returns -1 and the destructor doesn't wait
    // for a pid that may since have been reused.
    pid_ = -1;
    if (r < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace platform
