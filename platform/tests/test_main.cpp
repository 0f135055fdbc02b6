// Test main for every test program: each test runs with its own platform
// root, a fresh temporary folder removed afterwards, so no test sees the
// registry or profile files of another. Tests run headless whatever the
// developer's DISPLAY: the display tests' own fixture (platform/x11/tests)
// turns the display back on for its server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"

namespace {

class FreshRootPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/desksuite-test-XXXXXX";
        root_ = ::mkdtemp(pattern.data());
        ::setenv(platform::kRootVariable, root_.c_str(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string root_;
};

}  // namespace

int main(int argc, char** argv) {
    ::setenv("DESKSUITE_HEADLESS", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRootPerTest);
    return RUN_ALL_TESTS();
}
