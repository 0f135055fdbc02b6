// libFuzzer target: GetVars over arbitrary bytes (see get_vars_input.h for
// how an input is read and which promises are checked). Built by `make fuzz`
// with clang; any broken promise aborts with its description.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "slotkeeper/fuzz/get_vars_input.h"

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
    std::string pattern = ScratchParent() + "/slotkeeper-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    scratch = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto broken = slotkeeper::fuzz::CheckGetVars({data, size}, scratch)) {
        std::fprintf(stderr, "broken promise: %s\n", broken->c_str());
        std::abort();
    }
    return 0;
}
