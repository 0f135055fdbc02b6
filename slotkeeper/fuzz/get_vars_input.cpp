// The fuzz target slotkeeper_fuzz: one run of GetVars over arbitrary bytes
// (fuzz/check.h), in the libFuzzer program and the test that replays the
// checked-in corpus on every test run.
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
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "fuzz/check.h"
#include "platform/text.h"
#include "slotkeeper/slot_list.h"

namespace {

using slotkeeper::SlotList;

constexpr int32_t kTypesWithoutAutoDetect[] = {2, 3, 4, 5, 6, 7, 8, 11, 17, 9};

struct Settings {
    bool autoDetect;
    double varCount;
    int32_t startPos;
};

Settings Decode(uint8_t b) {
    Settings s;
    s.autoDetect = b & 1;
    const int extra = (b >> 3) & 3;
    switch ((b >> 1) & 3) {
        case 0: s.varCount = -1; break;
        case 1: s.varCount = 0; break;
        case 2: s.varCount = 1 + extra; break;
        default: s.varCount = 5 + extra; break;
    }
    s.startPos = 1 + (b >> 5);
    return s;
}

SlotList MakeList(bool autoDetect) {
    SlotList list;
    list.SetAutoDetectVars(autoDetect);
    if (!autoDetect) {
        for (int32_t t : kTypesWithoutAutoDetect) (void)list.Add(t, -1);
    }
    return list;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

namespace fuzzing {

std::optional<std::string> Check(std::span<const uint8_t> input, const std::string& folder) {
    if (input.empty()) return std::nullopt;
    const Settings s = Decode(input[0]);
    const auto content = input.subspan(1);
    const std::string inputPath = folder + "/input.bin";
    {
        std::ofstream out(inputPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
        if (!out) return std::string("cannot write the input file " + inputPath);
    }
    const std::u16string inputName = platform::Utf8ToUtf16(inputPath);
    const int64_t length = static_cast<int64_t>(content.size());

    SlotList first = MakeList(s.autoDetect);
    host::Result<int32_t> read = first.GetVars(inputName, s.varCount, s.startPos);
    if (!read) {
        if (read.error().number == host::kErrInvalidFileFormat) return std::nullopt;
        return std::string("GetVars failed with error " + std::to_string(read.error().number));
    }
    // A start beyond the end reads nothing and is the result; otherwise the
    // result lies between the start and the end.
    const int64_t end = std::max<int64_t>(length + 1, s.startPos);
    if (*read < s.startPos || *read > end || (s.startPos > length + 1 && *read != s.startPos))
        return std::string("GetVars returned " + std::to_string(*read) + " for a file of " +
                           std::to_string(length) + " bytes read from " +
                           std::to_string(s.startPos));
    if (s.autoDetect) {
        const int64_t remaining = std::max<int64_t>(0, length - (s.startPos - 1));
        if (s.varCount == -1 && first.Count() * 2 > static_cast<double>(remaining + 1))
            return std::string("VarCount -1 made " + std::to_string(first.Count()) +
                               " entries from " + std::to_string(remaining) + " bytes");
        if (s.varCount >= 0 && first.Count() != s.varCount) return std::string("VarCount not kept");
    }

    // What a read makes, a write keeps: write it, read that back, write again.
    const std::string firstPath = folder + "/first.bin";
    const std::string secondPath = folder + "/second.bin";
    host::Result<int32_t> wrote = first.PutVars(platform::Utf8ToUtf16(firstPath), false);
    const std::string firstBytes = ReadBytes(firstPath);
    if (!wrote || *wrote != static_cast<int64_t>(firstBytes.size()) + 1)
        return std::string("PutVars did not write the whole list read");

    SlotList second = MakeList(s.autoDetect);
    host::Result<int32_t> reread = second.GetVars(platform::Utf8ToUtf16(firstPath), -1, 1);
    if (!reread || *reread != *wrote)
        return std::string("reading the written list back did not end at its end");
    if (second.Count() != first.Count())
        return std::string("reading the written list back changed its count");
    if (!second.PutVars(platform::Utf8ToUtf16(secondPath), false))
        return std::string("PutVars of the list read back failed");
    if (ReadBytes(secondPath) != firstBytes) return std::string("a second write gave other bytes");
    return std::nullopt;
}

}  // namespace fuzzing
