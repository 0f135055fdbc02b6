// A fresh work directory per test, removed afterwards, and helpers to read
// and write its files; and the same with a store loaded from it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/text.h"
#include "postdesk/store/store.h"

namespace postdesk {

class WorkDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/postdesk-test-XXXXXX";
        dir_ = ::mkdtemp(pattern.data());
        // The work directory as the control keeps it: ending in "\".
        workDir_ = platform::Utf8ToUtf16(dir_) + u"\\";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const std::string& name, std::string_view bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    std::string dir_;
    std::u16string workDir_;
};

// The same with a store loaded from the work directory, closed before the
// directory goes. A fixture built on it calls this SetUp under
// ASSERT_NO_FATAL_FAILURE, so that a store that fails to load ends the test.
class LoadedStoreTest : public WorkDirectoryTest {
  protected:
    void SetUp() override {
        WorkDirectoryTest::SetUp();
        store_ = std::make_unique<Store>(workDir_);
        ASSERT_TRUE(store_->Load());
    }
    void TearDown() override {
        store_.reset();
        WorkDirectoryTest::TearDown();
    }
    std::shared_ptr<Folder> FolderAt(int16_t index) { return *store_->Folders()->Item(index); }

    std::unique_ptr<Store> store_;
};

}  // namespace postdesk
