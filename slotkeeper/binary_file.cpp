/*
 * Wraps one POSIX descriptor as a byte file with a single position shared by reads and writes.
 * Open turns a name into a descriptor plus a length taken once from fstat; from then on length_
 * decides where the file ends, and only writes, truncation or a short read change it. Reads are
 * served from a read-ahead buffer, while writes go straight to the system and drop that buffer.
 * Every transfer passes its own offset to pread or pwrite, so the descriptor's own file offset
 * plays no part and Seek only assigns a number.
 */
#include "slotkeeper/binary_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "platform/paths.h"
#include "platform/text.h"

namespace slotkeeper {

namespace {

constexpr int32_t kErrTooManyFiles = 67;
// Read-ahead: enough for the longest text record (2 + 32,767 bytes) in one go.
constexpr size_t kReadChunk = 64 * 1024;

// Takes the error as a value because Open must save errno before it closes the descriptor.
host::AutomationError OpenError(int error, BinaryFile::Mode mode) {
    switch (error) {
        case ENOENT:
            // Reading names a file; writing creates it, so only its folder can be missing.
            return host::RuntimeError(mode == BinaryFile::Mode::Read ? host::kErrFileNotFound
                                                                     : host::kErrPathNotFound);
        case ENOTDIR: return host::RuntimeError(host::kErrPathNotFound);
        case ENAMETOOLONG: return host::RuntimeError(host::kErrBadFileNameOrNumber);
        case EMFILE:
        case ENFILE: return host::RuntimeError(kErrTooManyFiles);
        case ENOSPC: return host::RuntimeError(host::kErrDiskFull);
        case EACCES:
        case EPERM:
        case EROFS:
        // Opening a folder for reading succeeds on Linux and is refused after fstat; opening it
        // for writing fails here. Both give the same number.
        case EISDIR:
        // A non-blocking open for writing gives this for a pipe without a reader, so it gets the
        // number Open returns for pipes that do open.
        case ENXIO:
        case ETXTBSY:
        case ELOOP: return host::RuntimeError(host::kErrPathFileAccess);
        default: return host::RuntimeError(host::kErrDeviceIo);
    }
}

}  // namespace

host::Result<BinaryFile> BinaryFile::Open(std::u16string_view fileName, Mode mode) {
    // An embedded null would end path.c_str() early and open a different file.
    if (fileName.empty() || fileName.find(u'\0') != std::u16string_view::npos)
        return host::RuntimeError(host::kErrBadFileNameOrNumber);
    std::string path = platform::NativePath(platform::Utf16ToUtf8(fileName));

    // Non-blocking while opening, so that a pipe without a writer cannot
    // hold the caller; the check below refuses pipes anyway.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
        case Mode::Read: flags |= O_RDONLY; break;
        case Mode::Replace: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        // No O_APPEND: on Linux it makes pwrite ignore its offset, which would break Seek.
        case Mode::Append: flags |= O_WRONLY | O_CREAT; break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return OpenError(errno, mode);

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        return OpenError(error, mode);
    }
    // Checks the opened descriptor rather than the path, so the answer is about the very file that
    // will be used.
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return host::RuntimeError(host::kErrPathFileAccess);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    // A character device has no useful size. With length 0, a non-empty ReadExact fails until
    // something has been written.
    int64_t length = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    // Appending to a 10-byte file starts at offset 10, which Position reports as 11.
    return BinaryFile(fd, length, mode == Mode::Append ? length : 0);
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      length_(other.length_),
      offset_(other.offset_),
      buffer_(std::move(other.buffer_)),
      bufferOffset_(other.bufferOffset_) {}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        // Without this the descriptor held so far would leak.
        Close();
        fd_ = std::exchange(other.fd_, -1);
        length_ = other.length_;
        offset_ = other.offset_;
        buffer_ = std::move(other.buffer_);
        bufferOffset_ = other.bufferOffset_;
    }
    return *this;
}

BinaryFile::~BinaryFile() {
    Close();
}

void BinaryFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void BinaryFile::Seek(int64_t position) {
    assert(position >= 1 && "binary positions count from 1");
    offset_ = position - 1;
}

bool BinaryFile::ReadExact(std::span<uint8_t> out) {
    const int64_t want = static_cast<int64_t>(out.size());
    // Subtracting instead of adding avoids overflow, and the first test keeps the difference from
    // going negative. With length 10, offset 8 and 4 bytes wanted, 4 > 2 fails and the offset
    // becomes 10.
    if (offset_ > length_ || want > length_ - offset_) {
        offset_ = std::max(offset_, length_);
        return false;
    }
    const int64_t bufferEnd = bufferOffset_ + static_cast<int64_t>(buffer_.size());
    if (offset_ < bufferOffset_ || offset_ + want > bufferEnd) {
        // Refill from the position: at most what is left of the file.
        size_t size = static_cast<size_t>(
            std::min<int64_t>(length_ - offset_, std::max<int64_t>(want, kReadChunk)));
        buffer_.resize(size);
        size_t got = 0;
        while (got < size) {
            ssize_t n =
                ::pread(fd_, buffer_.data() + got, size - got, offset_ + static_cast<int64_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // Keeps bufferEnd from covering bytes that never arrived. A refill shorter than planned
        // still succeeds if it holds what was wanted.
        buffer_.resize(got);
        bufferOffset_ = offset_;
        if (static_cast<int64_t>(got) < want) {
            // The file is shorter than it was when opened: its end is here.
            length_ = offset_ + static_cast<int64_t>(got);
            offset_ = length_;
            return false;
        }
    }
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (want > 0) std::memcpy(out.data(), buffer_.data() + (offset_ - bufferOffset_), out.size());
    offset_ += want;
    return true;
}

size_t BinaryFile::Write(std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, offset_);
        if (n < 0 && errno == EINTR) continue;
        // A result of zero must leave the loop too, or it would never end. offset_ then stands
        // just after the last byte that landed.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
        offset_ += n;
    }
    length_ = std::max(length_, offset_);
    // The buffer may hold bytes just overwritten; emptied, it forces the next non-empty read to
    // refill.
    buffer_.clear();
    return done;
}

// Leaves the position alone, so a caller that cuts below it has to Seek back.
bool BinaryFile::Truncate(int64_t length) {
    if (::ftruncate(fd_, length) != 0) return false;
    length_ = length;
    buffer_.clear();
    return true;
}

}  // namespace slotkeeper
