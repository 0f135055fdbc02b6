/*
 * Checks the file layer that carries the list's binary form: the error each failed open gives, how
 * the 1-based position moves through reads, seeks and writes, and how many bytes a refused write
 * reports. Files are prepared and inspected with the fixture's raw byte helpers, not with
 * BinaryFile, so a mistake in its reading cannot cover one in its writing. The open failures run
 * from a table of cases; the other tests are single scenarios.
 */
#include "slotkeeper/binary_file.h"

#include <sys/stat.h>

#include "test_support.h"

namespace slotkeeper {
namespace {

using Mode = BinaryFile::Mode;
using testing::Bytes;

class BinaryFileTest : public testing::FileTest {};

struct OpenCase {
    const char* what;
    std::string name;  // under the platform root; "" for an empty name
    Mode mode;
    int32_t error;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.what;
}

class OpenFailures : public BinaryFileTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFailures, CarryTheRunTimesNumbers) {
    const OpenCase& c = GetParam();
    // The folder and the pipe are made for each case, though only the cases that name them use
    // them.
    ASSERT_TRUE(platform::MakeDirectories(PathOf("folder")));
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    // An empty name is passed on as it is: NameOf("") would give the root folder's path and so
    // test a different failure.
    std::u16string name = c.name.empty() ? u"" : NameOf(c.name);
    host::Result<BinaryFile> file = BinaryFile::Open(name, c.mode);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().number, c.error);
    EXPECT_EQ(file.error().description, host::StandardDescription(c.error));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailures,
    ::testing::Values(
        OpenCase{"empty_name", "", Mode::Read, host::kErrBadFileNameOrNumber},
        OpenCase{"missing_file", "none.bin", Mode::Read, host::kErrFileNotFound},
        OpenCase{"missing_folder", "none/x.bin", Mode::Replace, host::kErrPathNotFound},
        OpenCase{"missing_folder_append", "none/x.bin", Mode::Append, host::kErrPathNotFound},
        OpenCase{"directory_read", "folder", Mode::Read, host::kErrPathFileAccess},
        OpenCase{"directory_write", "folder", Mode::Replace, host::kErrPathFileAccess},
        // A pipe has no end: refused at once instead of blocking.
        OpenCase{"pipe_read", "pipe", Mode::Read, host::kErrPathFileAccess},
        OpenCase{"pipe_write", "pipe", Mode::Append, host::kErrPathFileAccess}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(BinaryFileTest, ReadsStopAtTheEndWithThePositionAfterTheLastByte) {
    WriteBytes("f.bin", {1, 2, 3, 4, 5});
    host::Result<BinaryFile> file = BinaryFile::Open(NameOf("f.bin"), Mode::Read);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Length(), 5);
    uint8_t two[2];
    ASSERT_TRUE(file->ReadExact(two));
    EXPECT_EQ(two[1], 2);
    EXPECT_EQ(file->Position(), 3);

    uint8_t four[4];
    // The failed read still uses up what was left: the position goes from 3 to 6, which is the
    // length 5 plus 1.
    EXPECT_FALSE(file->ReadExact(four));  // only three bytes left
    EXPECT_EQ(file->Position(), 6);
    EXPECT_FALSE(file->ReadExact(two));
    EXPECT_EQ(file->Position(), 6);

    file->Seek(20);  // beyond the end: reads fail, the position is left alone
    EXPECT_FALSE(file->ReadExact(two));
    EXPECT_EQ(file->Position(), 20);
    // A seek back makes the file readable again after failed reads. Each byte's value equals its
    // position, so reading from 4 gives 4 and 5.
    file->Seek(4);
    ASSERT_TRUE(file->ReadExact(two));
    EXPECT_EQ(two[0], 4);
}

TEST_F(BinaryFileTest, AppendStartsAfterTheLastByteAndReplaceEmpties) {
    WriteBytes("f.bin", {1, 2, 3});
    const uint8_t more[] = {9, 9};
    {
        // The inner blocks end the life of each BinaryFile before the raw bytes are compared.
        host::Result<BinaryFile> file = BinaryFile::Open(NameOf("f.bin"), Mode::Append);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->Position(), 4);
        EXPECT_EQ(file->Write(more), 2u);
        EXPECT_EQ(file->Length(), 5);
    }
    EXPECT_EQ(ReadBytes("f.bin"), (Bytes{1, 2, 3, 9, 9}));
    {
        host::Result<BinaryFile> file = BinaryFile::Open(NameOf("f.bin"), Mode::Replace);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->Length(), 0);
        EXPECT_EQ(file->Position(), 1);
    }
    EXPECT_EQ(ReadBytes("f.bin"), Bytes{});
}

TEST_F(BinaryFileTest, BackslashesSeparateFolders) {
    ASSERT_TRUE(platform::MakeDirectories(PathOf("sub")));
    // The name is joined with a backslash, but the file is looked up with a forward slash, so the
    // test fails if the backslash ends up inside a file name.
    std::u16string name = NameOf("sub") + u"\\x.bin";
    ASSERT_TRUE(BinaryFile::Open(name, Mode::Replace));
    EXPECT_TRUE(platform::FileExists(PathOf("sub/x.bin")));
}

TEST_F(BinaryFileTest, AWriteTheDeviceRefusesReportsWhatLanded) {
    // On Linux this device opens normally and refuses every write for lack of space. With no byte
    // written, the position stays at 1.
    host::Result<BinaryFile> full = BinaryFile::Open(u"/dev/full", Mode::Append);
    ASSERT_TRUE(full);
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(full->Write(bytes), 0u);
    EXPECT_EQ(full->Position(), 1);
}

}  // namespace
}  // namespace slotkeeper
