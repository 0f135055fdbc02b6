// A fixture for tests that write and read files: names of scratch files in
// the test's own platform root, and the raw bytes of a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"

namespace slotkeeper::testing {

using Bytes = std::vector<uint8_t>;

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
