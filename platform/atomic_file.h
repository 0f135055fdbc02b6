// Whole-file replacement that a crash cannot leave half done, and the
// advisory lock that serialises writers from several processes.
//
// WriteFileAtomically writes the bytes to a temporary file in the same
// folder, flushes it to disk and renames it over the target: a reader sees
// either the old file or the new one, never a mixture. On failure the target
// is untouched and the temporary file is removed. The new file gets the
// permission bits `mode` (less the process's umask); 0600 keeps a file of
// secrets to its owner.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

Status WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0644);
// Reads the whole file. A missing file is an error with code 2.
Result<std::string> ReadWholeFile(const std::string& path);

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
