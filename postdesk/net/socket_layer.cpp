/*
 * Offers Winsock-style blocking IPv4 TCP calls over POSIX sockets. StartWinsock comes first; then
 * a host name is resolved, a socket created and connected, text sent and received, and the socket
 * released. A failed socket step gives false and leaves its code in one process-wide variable,
 * which SocketError turns into a name, while arguments out of range come back as error results.
 * Lines are cut from a buffer kept per channel, so what arrives after one line waits there for the
 * next read. None of this shared state is locked, so the calls belong on one thread at a time.
 */
#include "postdesk/net/socket_layer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "postdesk/trap.h"

namespace postdesk {

namespace {

constexpr int32_t kWsaNotInitialised = 10093;
constexpr int32_t kWsaNotSock = 10038;
constexpr int32_t kWsaAddrNotAvail = 10049;
constexpr int32_t kWsaNoBufs = 10055;
constexpr int32_t kWsaHostNotFound = 11001;
constexpr size_t kLineReadSize = 4096;
constexpr size_t kRawReadSize = 32000;
// Bounds only the retries after an interrupted recv. The count covers all recv calls made for one
// line, so uninterrupted reads never stop because of it.
constexpr int kMaxReads = 30;
// In bytes after conversion, the added CR LF included: a line may have 32765 bytes of its own.
constexpr size_t kMaxSendLength = 32767;

// clang-format off
struct CodeName { int32_t code; const char16_t* name; };
// SocketError returns these strings exactly as spelled here, so altering one alters what callers
// see.
constexpr CodeName kNames[] = {
    {10004, u"WSAEINTR"}, {10009, u"WSAEBADF"}, {10013, u"WSAEACCES"}, {10014, u"WSAEFAULT"},
    {10022, u"WSAEINVAL"}, {10024, u"WSAEMFILE"}, {10035, u"WSAEWOULDBLOCK"},
    {10036, u"WSAEINPROGRESS"}, {10037, u"WSAEALREADY"}, {10038, u"WSAENOTSOCK"},
    {10039, u"WSAEDESTADDRREQ"}, {10040, u"WSAEMSGSIZE"}, {10041, u"WSAEPROTOTYPE"},
    {10042, u"WSAENOPROTOOPT"}, {10043, u"WSAEPROTONOSUPPORT"}, {10044, u"WSAESOCKTNOSUPPORT"},
    {10045, u"WSAEOPNOTSUPP"}, {10046, u"WSAEPFNOSUPPORT"}, {10047, u"WSAEAFNOSUPPORT"},
    {10048, u"WSAEADDRINUSE"}, {10049, u"WSAEADDRNOTAVAIL"}, {10050, u"WSAENETDOWN"},
    {10051, u"WSAENETUNREACH"}, {10052, u"WSAENETRESET"}, {10053, u"WSAECONNABORTED"},
    {10054, u"WSAECONNRESET"}, {10055, u"WSAENOBUFS"}, {10056, u"WSAEISCONN"},
    {10057, u"WSAENOTCONN"}, {10058, u"WSAESHUTDOWN"}, {10059, u"WSAETOOMANYREFS"},
    {10060, u"WSAETIMEDOUT"}, {10061, u"WSAECONNREFUSED"}, {10062, u"WSAELOOP"},
    {10063, u"WSAENAMETOOLONG"}, {10064, u"WSAEHOSTDOWN"}, {10065, u"WSAEHOSTUNREACH"},
    {10066, u"WSAENOTEMPTY"}, {10067, u"WSAEPROCLIM"}, {10068, u"WSAEUSERS"},
    {10069, u"WSAEDQUOT"}, {10070, u"WSAESTALE"}, {10071, u"WSAEREMOTE"},
    {10091, u"WSASYSNOTREADY"}, {10092, u"WSAVERNOTSUPPORTED"}, {10093, u"WSANOTINITIALIZED"},
    {11001, u"WSAEWSA_HOST_NOT_FOUND"}, {11002, u"WSATRY_AGAIN"}, {11003, u"WSANO_RECOVERY"},
    {11004, u"WSANO_DATA"},
};

struct ErrnoCode { int error; int32_t code; };
// Several errno values may share a code: EPIPE and ECONNRESET both give 10054, so a send to a
// closed connection reads as a reset.
constexpr ErrnoCode kErrnoCodes[] = {
    {EINTR, 10004}, {EBADF, 10009}, {EACCES, 10013}, {EPERM, 10013}, {EFAULT, 10014},
    {EINVAL, 10022}, {EMFILE, 10024}, {ENFILE, 10024}, {EAGAIN, 10035}, {EINPROGRESS, 10036},
    {EALREADY, 10037}, {ENOTSOCK, 10038}, {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041}, {ENOPROTOOPT, 10042}, {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045}, {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051}, {ENETRESET, 10052}, {ECONNABORTED, 10053}, {ECONNRESET, 10054},
    {EPIPE, 10054}, {ENOBUFS, 10055}, {ENOMEM, 10055}, {EISCONN, 10056}, {ENOTCONN, 10057},
    {ESHUTDOWN, 10058}, {ETOOMANYREFS, 10059}, {ETIMEDOUT, 10060}, {ECONNREFUSED, 10061},
    {ELOOP, 10062}, {ENAMETOOLONG, 10063}, {EHOSTDOWN, 10064}, {EHOSTUNREACH, 10065},
    {ENOTEMPTY, 10066}, {EUSERS, 10068}, {EDQUOT, 10069}, {ESTALE, 10070}, {EREMOTE, 10071},
};
// clang-format on

// Process-wide state, as the layer's original keeps it.
int g_starts = 0;
// Successful calls leave this alone and only StartWinsock zeroes it, so it tells something only
// right after a failure.
int32_t g_lastError = 0;
int32_t g_lookupError = 0;  // the last failed lookup, for the connect after it
// Text received on each channel but not yet returned: the bytes of
// `text` from `start` on. Lines are taken by moving `start`; the text taken
// is dropped when all of it has been or it outgrows what is left.
struct Pending {
    std::string text;
    size_t start = 0;
    // Both go together: a `start` left beyond the emptied text would make the next substr throw.
    void Clear() {
        text.clear();
        start = 0;
    }
};
// Kept by channel, not by socket: text left over from one connection would be read as the first
// line of the next on that channel, unless DiscardPending comes between.
std::array<Pending, kChannels> g_pending;
// 0 means no cap on a single send.
size_t g_sendLimit = 0;

bool Fail(int32_t code) {
    g_lastError = code;
    return false;
}

// Call it directly after the failed system call, before anything else can change errno.
bool FailErrno() {
    return Fail(WsaCodeFromErrno(errno));
}

}  // namespace

// An unlisted errno is negated so that it cannot be mistaken for a listed code: ENOENT (2) becomes
// -2, which SocketError names "UNKNOWN ERROR CODE".
int32_t WsaCodeFromErrno(int error) {
    for (const ErrnoCode& e : kErrnoCodes)
        if (e.error == error) return e.code;
    // Not one of the table's: a code SocketError calls unknown.
    return error == 0 ? 0 : -error;
}

// `error` counts only for EAI_SYSTEM, where the resolver leaves the real cause in errno.
int32_t WsaCodeFromLookup(int gaiError, int error) {
    switch (gaiError) {
        case 0: return 0;
        case EAI_NONAME: return 11001;
        case EAI_AGAIN: return 11002;
        case EAI_FAIL: return 11003;
        case EAI_NODATA:
        case EAI_ADDRFAMILY: return 11004;
        case EAI_MEMORY: return kWsaNoBufs;
        case EAI_SYSTEM: return WsaCodeFromErrno(error);
        default: return 11003;
    }
}

host::Result<bool> StartWinsock() {
    ++g_starts;
    g_lastError = 0;
    return true;
}

// Undoes one StartWinsock. It closes no socket, and after the last one ReleaseSocket refuses too,
// so sockets must be released before it.
int32_t WSACleanup() {
    if (g_starts == 0) {
        g_lastError = kWsaNotInitialised;
        return -1;
    }
    --g_starts;
    return 0;
}

// Returns true even when the lookup fails. The failure shows in `address`, which is then not
// written: a caller that set it to 0 beforehand gets the lookup's code from ConnectSocket.
host::Result<bool> GetIPAdress(int32_t& address, std::u16string_view hostName) {
    if (g_starts == 0) {
        Fail(kWsaNotInitialised);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string name = platform::Utf16ToAnsi(hostName);
    int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        g_lookupError = WsaCodeFromLookup(rc != 0 ? rc : EAI_NONAME, errno);
        g_lastError = g_lookupError;
        return true;
    }
    in_addr_t inet = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    std::memcpy(&address, &inet, sizeof address);
    // Otherwise a later connect to address 0 would report an old lookup's failure instead of
    // 10049.
    g_lookupError = 0;
    return true;
}

// `port` is the local port to bind; 0 lets the system pick one.
host::Result<bool> CreateSocket(int32_t& socket, int32_t port) {
    if (port < 0 || port > 65535)
        return Trapped(u"Function CreateSocket failed: ", host::RuntimeError(host::kErrOverflow));
    if (g_starts == 0) return Fail(kWsaNotInitialised);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return FailErrno();
    // Handed over before bind, so that the caller holds the descriptor and can release it even
    // when bind fails.
    socket = fd;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return FailErrno();
    return true;
}

host::Result<bool> ConnectSocket(int32_t socket, int32_t address, int32_t port) {
    if (port < 0 || port > 65535)
        return Trapped(u"Function ConnectSocket failed: ", host::RuntimeError(host::kErrOverflow));
    if (g_starts == 0) return Fail(kWsaNotInitialised);
    // The system here would take 0.0.0.0 for this machine; the original
    // refuses it, and an unresolved host must not reach a local server.
    if (address == 0) return Fail(g_lookupError != 0 ? g_lookupError : kWsaAddrNotAvail);
    if (socket <= 0) return Fail(kWsaNotSock);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&remote.sin_addr.s_addr, &address, sizeof address);
    int rc;
    do {
        rc = ::connect(socket, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return FailErrno();
    return true;
}

host::Result<bool> SendSocket(int32_t socket, std::u16string_view text, int32_t raw) {
    std::string out = platform::Utf16ToAnsi(text);
    if (raw == 0) out += "\r\n";
    if (out.size() > kMaxSendLength)
        return Trapped(u"Function SendSocket failed: ", host::RuntimeError(host::kErrOverflow));
    if (g_starts == 0) return Fail(kWsaNotInitialised);
    if (socket <= 0) return Fail(kWsaNotSock);
    size_t done = 0;
    // send may take only part of the text, so the loop goes on from `done`. With a cap of 4, 10
    // bytes go out as 4, 4 and 2 if each call takes its whole chunk. After a failure, the earlier
    // part may already be on its way.
    while (done < out.size()) {
        size_t chunk = out.size() - done;
        if (g_sendLimit != 0) chunk = std::min(chunk, g_sendLimit);
        // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE, which by
        // default ends the process; with it, the call fails with EPIPE.
        ssize_t n = ::send(socket, out.data() + done, chunk, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FailErrno();
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

// The line reading of ReceiveSocket, channels 0..10. `take` is handed the
// bytes of the line without its CR LF, or empty text where Line is to be
// emptied (the read failed, the peer closed first or the line is longer
// than `maxLength`).
template <class Take>
host::Result<bool> ReadLine(int32_t socket, int32_t channel, size_t maxLength, Take take) {
    if (channel >= kChannels)
        return Trapped(u"Function ReceiveSocket failed: ",
                       host::RuntimeError(host::kErrSubscriptOutOfRange));
    if (g_starts == 0) return Fail(kWsaNotInitialised);
    Pending& pending = g_pending[static_cast<size_t>(channel)];
    // Where the search for CR LF resumes: text already searched holds none.
    size_t searchFrom = pending.start;
    int reads = 0;
    char buffer[kLineReadSize];
    for (;;) {
        size_t end = pending.text.find("\r\n", searchFrom);
        // The bytes of the line so far; the last may be the CR of its end.
        size_t unended = (end == std::string::npos ? pending.text.size() : end) - pending.start;
        // A trailing CR may be half of the line's end, so one byte over is allowed for it. With a
        // limit of 5, "HELLO" and a CR waits for more, and a following LF makes it a valid line of
        // 5; "HELLOX" is refused at once.
        if (unended > maxLength && !(end == std::string::npos && unended - 1 == maxLength &&
                                     pending.text.back() == '\r')) {
            // The long line stays pending, so another read with the same limit fails again without
            // touching the socket.
            take({});
            return Trapped(u"Function ReceiveSocket failed: ",
                           host::RuntimeError(host::kErrOverflow));
        }
        if (end != std::string::npos) {
            // The view points into the pending text, so `take` must copy it, and must run before
            // the erase below.
            take(std::string_view(pending.text).substr(pending.start, end - pending.start));
            pending.start = end + 2;
            // Erasing only past the halfway mark moves fewer bytes than were taken, which keeps
            // many short lines cheap. In a 10-byte text of "AB" and "CDEF", each with CR LF,
            // taking "AB" moves `start` to 4 and erases nothing; taking "CDEF" brings it to 10 and
            // clears all.
            if (pending.start == pending.text.size()) {
                pending.Clear();
            } else if (pending.start > pending.text.size() / 2) {
                pending.text.erase(0, pending.start);
                pending.start = 0;
            }
            return true;
        }
        // Steps back one byte because a CR at the end may get its LF from the next recv.
        searchFrom = pending.text.empty() ? 0 : pending.text.size() - 1;
        // Reading socket 0 would read the program's standard input.
        if (socket <= 0) {
            take({});
            return Fail(kWsaNotSock);
        }
        ssize_t n;
        do {
            n = ::recv(socket, buffer, sizeof buffer, 0);
            ++reads;
        } while (n < 0 && errno == EINTR && reads <= kMaxReads);
        if (n < 0) {
            take({});
            return FailErrno();
        }
        // An orderly close is no socket error: g_lastError keeps its value, and an unfinished last
        // line stays pending, undelivered.
        if (n == 0) {
            take({});
            return false;
        }
        pending.text.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

host::Result<bool> ReceiveSocket(int32_t socket, std::u16string& line, int32_t channel,
                                 size_t maxLength) {
    // A raw read is a single recv of up to 32000 bytes. It ignores `maxLength` and bypasses the
    // pending text; a closed peer gives an empty `line` and true, where a line read gives false.
    if (channel < 0) {
        if (g_starts == 0) return Fail(kWsaNotInitialised);
        if (socket <= 0) return Fail(kWsaNotSock);
        std::string block(kRawReadSize, '\0');
        ssize_t n;
        do {
            n = ::recv(socket, block.data(), block.size(), 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return FailErrno();
        block.resize(static_cast<size_t>(n));
        line = platform::AnsiToUtf16(block);
        return true;
    }
    return ReadLine(socket, channel, maxLength,
                    [&](std::string_view bytes) { platform::AnsiToUtf16(bytes, line); });
}

// Gives the bytes unconverted. It draws on the same pending text as ReceiveSocket, so the two can
// alternate on a channel without losing a line.
host::Result<bool> ReceiveLine(int32_t socket, std::string& line, int32_t channel,
                               size_t maxLength) {
    assert(channel >= 0 && "ReceiveLine reads lines only");
    return ReadLine(socket, channel, maxLength,
                    [&](std::string_view bytes) { line.assign(bytes); });
}

void DiscardPending(int32_t channel) {
    assert(channel >= 0 && channel < kChannels && "no such channel");
    g_pending[static_cast<size_t>(channel)].Clear();
}

// The caller's variable keeps the number, which the system may reuse for the next descriptor
// opened, so the caller must zero it to avoid closing that one. Pending text is not dropped here.
host::Result<bool> ReleaseSocket(int32_t socket) {
    if (g_starts == 0) return Fail(kWsaNotInitialised);
    if (socket <= 0) return Fail(kWsaNotSock);
    if (::close(socket) != 0) return FailErrno();
    return true;
}

std::u16string SocketError(int32_t code) {
    if (code == 0) return u"OK";
    for (const CodeName& n : kNames)
        if (n.code == code) return n.name;
    return u"UNKNOWN ERROR CODE";
}

int32_t WSAGetLastError() {
    return g_lastError;
}

std::u16string LastSocketError() {
    return SocketError(WSAGetLastError());
}

std::u16string ErrorString() {
    return LastSocketError();
}

namespace testing {
// Holds for every later send in the process until it is called with 0.
void LimitSendSize(size_t maxBytes) {
    g_sendLimit = maxBytes;
}
}  // namespace testing

}  // namespace postdesk
