// The libFuzzer entry points shared by every fuzz target: a private scratch
// folder and platform root for the run, and each input through the target's
// Check (fuzz/check.h). Any broken promise aborts with its description, so
// libFuzzer saves the input. Built by `make fuzz` with clang.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/check.h"
#include "platform/paths.h"

namespace {

std::string scratch;

// Scratch files live in memory where the system offers it: replacing a file
// on a disk file system can cost milliseconds (ext4 flushes a truncated file
// when it is closed), which would slow the fuzzer a hundredfold.
std::string ScratchParent() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
    return std::filesystem::temp_directory_path().string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = ScratchParent() + "/desksuite-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    // The registry and profile files of the run go to a root of its own,
    // never the user's; the target's files go beside it.
    const std::string root = pattern + "/root";
    scratch = pattern + "/files";
    std::error_code ec;
    if (!std::filesystem::create_directory(root, ec) ||
        !std::filesystem::create_directory(scratch, ec)) {
        std::fprintf(stderr, "cannot make the scratch folders in %s\n", pattern.c_str());
        std::abort();
    }
    ::setenv(platform::kRootVariable, root.c_str(), 1);
    static const std::string top = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(top, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto broken = fuzzing::Check({data, size}, scratch)) {
        std::fprintf(stderr, "broken promise: %s\n", broken->c_str());
        std::abort();
    }
    return 0;
}
