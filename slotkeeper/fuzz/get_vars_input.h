// One run of GetVars over arbitrary bytes, shared by the libFuzzer target
// and the test that replays the checked-in corpus on every test run.
//
// The first byte of an input chooses how the file is read; the remaining
// bytes are the file:
//
//   bit 0      AutoDetectVars
//   bits 1-2   VarCount: 0 -> -1, 1 -> 0, 2 -> 1 + bits 3-4, 3 -> 5 + bits 3-4
//   bits 5-7   StartPos - 1
//
// Without AutoDetectVars the list read into holds one entry of each type the
// file form knows and one of a type without value bytes.
//
// Besides not crashing, every read must keep these promises: it succeeds,
// or fails only on a text of negative length; its result lies between 1
// and the file's length + 1; it makes no more entries than the file has
// pairs of bytes (VarCount -1) or exactly VarCount; the list read writes
// whole, and writing it, reading that back and writing again gives the same
// bytes (what a read makes, a write keeps).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace slotkeeper::fuzz {

// Runs one input with scratch files in `folder`. Returns what promise was
// broken, or nothing when all held.
std::optional<std::string> CheckGetVars(std::span<const uint8_t> input, const std::string& folder);

}  // namespace slotkeeper::fuzz
