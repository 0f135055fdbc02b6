// What the SlotKeeper tests share: a list's entries as plain pairs, and a
// fixture for tests that write and read files (names of scratch files in the
// test's own platform root, and the raw bytes of a file).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "slotkeeper/slot_list.h"

namespace slotkeeper::testing {

using Bytes = std::vector<uint8_t>;
using EntryList = std::vector<std::pair<int32_t, host::Variant>>;

// The list's entries as (type, value) pairs, read through the public members.
inline EntryList Entries(const SlotList& list) {
    EntryList out;
    for (double i = 0; i < list.Count(); ++i) out.emplace_back(*list.VType(i), *list.Value(i));
    return out;
}

class FileTest : public ::testing::Test {
  protected:
    static std::string PathOf(const std::string& name) {
        return platform::PlatformRoot() + "/" + name;
    }
    static std::u16string NameOf(const std::string& name) {
        return platform::Utf8ToUtf16(PathOf(name));
    }

    static Bytes ReadBytes(const std::string& name) {
        std::ifstream in(PathOf(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteBytes(const std::string& name, const Bytes& bytes) {
        platform::MakeDirectories(platform::PlatformRoot());
        std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out) << "cannot write " << PathOf(name);
    }

    void SetUp() override { ASSERT_TRUE(platform::MakeDirectories(platform::PlatformRoot())); }
};

}  // namespace slotkeeper::testing
