/*
 * Replaces and reads whole files on POSIX calls, and takes a lock file that serialises writers. A
 * write goes from a fresh temporary file through a time adjustment, a flush and a rename, and each
 * failure on the way removes the temporary file. Both read functions share one loop and differ in
 * whether they insist on a regular file and a size limit. Stamps from a write, a read or a plain
 * look are built by the same helper, so they can be compared with each other. Callers that read,
 * change and write back must hold the lock across all three steps.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/paths.h"

namespace platform {

namespace {

std::atomic<long> g_failAfter{-1};

// Copies errno before anything else, because building the strings may overwrite it. ENOENT becomes
// 2, EACCES 5, and any other cause 29 with the system's text in the message.
Error SystemError(const std::string& what, const std::string& path) {
    int err = errno;
    return Error{err == ENOENT   ? 2L
                 : err == EACCES ? 5L
                                 : 29L,
                 what + " " + path + ": " + std::strerror(err)};
}

FileStamp StampFromStat(const struct stat& st) {
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// Strict order: {5 s, 10 ns} is before {5 s, 11 ns}, but equal times are not before each other,
// which is what makes StampLaterThan move a tie.
bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Moves the new file's modification time past the replaced file's when the
// clock's tick has not: see the header.
void StampLaterThan(int fd, const std::string& replaced) {
    struct stat mine, old;
    // With no file to replace, stat fails and the new file keeps its own time.
    if (::fstat(fd, &mine) != 0 || ::stat(replaced.c_str(), &old) != 0) return;
    if (Before(old.st_mtim, mine.st_mtim)) return;
    timespec later = old.st_mtim;
    // One nanosecond past the old time, with carry: 7 s 999,999,999 ns becomes 8 s 0 ns, since
    // futimens refuses a nanosecond field of a full second.
    if (++later.tv_nsec == 1'000'000'000) {
        later.tv_nsec = 0;
        ++later.tv_sec;
    }
    // The first entry is the access time, which UTIME_OMIT leaves alone.
    timespec times[2] = {{0, UTIME_OMIT}, later};
    ::futimens(fd, times);
}

}  // namespace

bool FileStamp::operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

std::optional<FileStamp> StampOf(const std::string& target) {
    struct stat st;
    if (::stat(NativePath(target).c_str(), &st) != 0) return std::nullopt;
    return StampFromStat(st);
}

namespace testing {
void FailWritesAfter(long bytes) {
    g_failAfter = bytes;
}
}  // namespace testing

Status WriteFileAtomically(const std::string& target, std::string_view bytes, unsigned mode,
                           FileStamp* written) {
    std::string path = NativePath(target);
    MakeDirectories(DirectoryPart(path));
    // The same folder keeps the rename within one file system, and the process id keeps two
    // processes from sharing a temporary name.
    std::string temp = path + ".tmp." + std::to_string(::getpid());
    // A temporary file left by a crash keeps its old permissions if reused.
    ::unlink(temp.c_str());
    // O_EXCL fails if the name has come back since the unlink, so `mode` applies to a file created
    // here.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return SystemError("cannot create", temp);

    long failAfter = g_failAfter.load();
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from `done`. Empty input skips
    // it and yields an empty file.
    while (done < bytes.size()) {
        size_t chunk = bytes.size() - done;
        if (failAfter >= 0) {
            if (done >= static_cast<size_t>(failAfter)) {
                ::close(fd);
                ::unlink(temp.c_str());
                return Error{112, "cannot write " + temp + ": write failed (injected)"};
            }
            // Stops exactly at the injected limit: with 25 bytes and a limit of 10, the first
            // chunk is 10 and the next pass fails. A limit of 25 or more lets the write succeed.
            chunk = std::min(chunk, static_cast<size_t>(failAfter) - done);
        }
        ssize_t n = ::write(fd, bytes.data() + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The error is built before close and unlink, which may change errno.
            Error e = SystemError("cannot write", temp);
            ::close(fd);
            ::unlink(temp.c_str());
            return e;
        }
        done += static_cast<size_t>(n);
    }
    // Must come before the rename, while the old file can still be looked at under `path`, and
    // before fsync and fstat, so that the adjusted time is flushed and ends up in the stamp.
    StampLaterThan(fd, path);
    struct stat st;
    bool flushed = ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    // close can report a delayed write error, so its failure also keeps the target from being
    // replaced.
    if (::close(fd) != 0) flushed = false;
    if (!flushed) {
        Error e = SystemError("cannot flush", temp);
        ::unlink(temp.c_str());
        return e;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Error e = SystemError("cannot replace", path);
        ::unlink(temp.c_str());
        return e;
    }
    if (written) *written = StampFromStat(st);
    return {};
}

namespace {

// Reads the file at `target`. With `regularOnly`, anything but a regular
// file is refused before a byte is read; more than `maxBytes` bytes fail the
// read once they have come, whatever the file's size said.
Result<std::string> ReadFile(const std::string& target, bool regularOnly, size_t maxBytes,
                             FileStamp* stamp) {
    std::string path = NativePath(target);
    // Opening a FIFO for reading waits for a writer; without blocking, the
    // check below refuses it instead.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
    if (fd < 0) return SystemError("cannot open", path);
    // Takes a finished error, so closing the descriptor cannot disturb the errno its message came
    // from.
    auto fail = [&](Error e) {
        ::close(fd);
        return e;
    };
    auto tooLarge = [&] {
        return fail(Error{kFileTooLarge, "cannot read " + path + ": larger than " +
                                             std::to_string(maxBytes) + " bytes"});
    };
    std::string out;
    struct stat st;
    // Looks at the open descriptor, not the name, so the type, size and stamp belong to the file
    // being read even if the name is replaced meanwhile.
    if (::fstat(fd, &st) == 0) {
        if (regularOnly && !S_ISREG(st.st_mode))
            return fail(Error{kNotARegularFile, "cannot read " + path + ": not a regular file"});
        if (static_cast<uintmax_t>(st.st_size) > maxBytes) return tooLarge();
        if (stamp) *stamp = StampFromStat(st);
        // Only a hint: a file that reports size 0 but yields data is still read to its end.
        out.reserve(static_cast<size_t>(st.st_size));
    } else if (regularOnly) {
        return fail(SystemError("cannot look at", path));
    } else if (stamp) {
        *stamp = FileStamp{};  // matches no real file: the next look reads again
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(SystemError("cannot read", path));
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        // Checked after the append, so `out` passes the limit by at most one buffer. With a limit
        // of 100, exactly 100 bytes pass and 101 fail.
        if (out.size() > maxBytes) return tooLarge();
    }
    ::close(fd);
    return out;
}

}  // namespace

Result<std::string> ReadWholeFile(const std::string& target, FileStamp* stamp) {
    return ReadFile(target, false, SIZE_MAX, stamp);
}

Result<std::string> ReadRegularFile(const std::string& target, size_t maxBytes) {
    return ReadFile(target, true, maxBytes, nullptr);
}

// Locks a companion file because the target itself is replaced on each write: a lock on the old
// file would not hold back a process that opens the new one. A failure leaves fd_ at -1, so
// callers must check locked().
FileLock::FileLock(const std::string& target) {
    std::string path = NativePath(target) + ".lock";
    MakeDirectories(DirectoryPart(path));
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace platform
