// Binary file access as the host run time offers it to a program: a file
// opened for binary access, a byte position counted from 1, reads and writes
// at that position, and the file's length (LOF).
//
// Reads are buffered and all-or-nothing: a value whose bytes are not all in
// the file is not read, and the position moves to the end (length + 1), so a
// reader of a truncated file always stops. Writes go straight to the file at
// the position; a failed write reports how many bytes landed.
//
// Errors carry the run time's numbers: 52 for a name no file can have, 53 for
// a file to read that does not exist, 76 for a missing folder, 75 for a path
// that is not a file or may not be opened, 67 when the process has no file
// descriptors left, 57 for any other failure of the system.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/errors.h"

namespace slotkeeper {

class BinaryFile {
  public:
    enum class Mode {
        Read,     // an existing file, read only
        Replace,  // created when missing, emptied
        Append,   // created when missing, positioned after its last byte
    };

    // Opens a file by the host's name for it ("\" is a separator too).
    // Directories, pipes and sockets are refused (75), so that no reader
    // blocks on a file that has no end; character devices are accepted.
    static host::Result<BinaryFile> Open(std::u16string_view fileName, Mode mode);

    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    ~BinaryFile();

    // The file's length in bytes, including what this object wrote.
    int64_t Length() const { return length_; }
    // The 1-based position of the next byte read or written.
    int64_t Position() const { return offset_ + 1; }
    // Moves to a 1-based position (at least 1); past the end is allowed.
    void Seek(int64_t position);

    // Reads exactly out.size() bytes at the position and moves past them.
    // False when they are not all in the file: nothing is read and the
    // position becomes Length() + 1 (or stays, if it was beyond that).
    bool ReadExact(std::span<uint8_t> out);

    // Writes at the position and moves past what was written. Returns the
    // number of bytes written: fewer than asked when the system refuses the
    // rest (a full disk, a device that takes nothing).
    size_t Write(std::span<const uint8_t> bytes);
    // Cuts the file to `length` bytes. False when the system refuses.
    bool Truncate(int64_t length);

  private:
    BinaryFile(int fd, int64_t length, int64_t offset)
        : fd_(fd), length_(length), offset_(offset) {}
    void Close();

    int fd_ = -1;
    int64_t length_ = 0;
    int64_t offset_ = 0;  // 0-based offset of the position
    // Bytes read ahead: buffer_[0] is the byte at bufferOffset_.
    std::vector<uint8_t> buffer_;
    int64_t bufferOffset_ = 0;
};

}  // namespace slotkeeper
