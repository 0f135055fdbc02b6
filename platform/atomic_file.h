// Whole-file replacement that a crash cannot leave half done, whole-file
// reads, and the advisory lock that serialises writers from several
// processes.
//
// WriteFileAtomically writes the bytes to a temporary file in the same
// folder, flushes it to disk and renames it over the target: a reader sees
// either the old file or the new one, never a mixture. On failure the target
// is untouched and the temporary file is removed. The new file gets the
// permission bits `mode` (less the process's umask); 0600 keeps a file of
// secrets to its owner.
//
// Since every such write makes a new file, a file's stamp (which file it is,
// its size and its modification time) tells a reader whether the file was
// replaced since it last looked, without reading it. A replacing write
// gives the new file a modification time later than the old one's, so even
// a new file that reuses the old one's inode and size within one tick of
// the file system's clock has a stamp of its own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& other) const;
};
// The stamp of the file at `path`; nullopt when it cannot be looked at
// (missing, no permission).
std::optional<FileStamp> StampOf(const std::string& path);

// `written`, when given, receives the stamp of the new file on success.
Status WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644,
                           FileStamp* written = nullptr);
// Reads the whole file. A missing file is an error with code 2. `stamp`,
// when given, receives the stamp of the file that was read.
Result<std::string> ReadWholeFile(const std::string& path, FileStamp* stamp = nullptr);

// Codes of ReadRegularFile's own refusals.
inline constexpr long kNotARegularFile = 1;  // the system's "incorrect function"
inline constexpr long kFileTooLarge = 223;   // the system's "file too large"

// Reads the whole file when it is a regular file of at most `maxBytes`
// bytes: for a file a user names, where the name may lead to a device that
// never ends, a FIFO that waits for a writer, or a folder. Anything but a
// regular file (a link is followed) fails with kNotARegularFile without
// waiting or reading; a file larger than `maxBytes`, by its size or by what
// it gave while being read, fails with kFileTooLarge; a missing one with 2.
// Each message names the file.
Result<std::string> ReadRegularFile(const std::string& path, size_t maxBytes);

// An exclusive lock held on "<path>.lock" for the object's lifetime. Blocks
// until the lock is free; other processes using the same path wait for it.
class FileLock {
  public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

namespace testing {
// Makes the next atomic writes fail after `bytes` bytes of the temporary file
// have been written, as a full disk or a crash would; -1 restores normal
// writing. For the tests that prove no half-written file is left.
void FailWritesAfter(long bytes);
}  // namespace testing

}  // namespace platform
