// The contract between a fuzz target's checks and the two programs that run
// them: the libFuzzer program (fuzz/libfuzzer_main.cpp, `make fuzz`) and the
// test that replays the target's checked-in corpus on every test run
// (fuzz/replay_test.cpp). Each target's sources define Check once; the CMake
// function suite_fuzz_target (cmake/suite.cmake) links them into both.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace fuzzing {

// Runs one input, with any files it needs made in `scratch` (an existing,
// empty-or-reused folder that belongs to the run; the platform root lies
// elsewhere). Returns the promise that was broken, or nothing when all held.
// A crash or a sanitizer report is a broken promise too.
std::optional<std::string> Check(std::span<const uint8_t> input, const std::string& scratch);

}  // namespace fuzzing
