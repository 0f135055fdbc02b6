// The mail control's socket layer: blocking TCP over BSD sockets with the
// calls and results of the classic Windows Sockets layer it replaces. Start
// the layer, resolve a host, create and connect a socket, send a text, read
// one CR LF-terminated line (or one raw block), close, and name an error.
//
// Results: True/False reports whether the system call succeeded; after a
// False, ErrorString() names the system's error with the Windows Sockets
// name of the matching code ("WSAECONNREFUSED", "WSAETIMEDOUT", ...), so the
// texts a host sees are those of the original. A failure of the function
// itself (a text too long to send, a line longer than the caller takes, a
// channel out of range) is an error number 2 with the prefix
// "Function <name> failed: ".
//
// Text crosses the wire one byte per character, Windows-1252.
//
// State is process-wide and unguarded, as in the original: the started
// flag, the last error and eleven pending-line buffers (channels 0 to 10)
// that are never cleared, so text received after one line stays for the
// next call, even on a new connection. Every call blocks the calling
// thread; the layer sets no time-outs of its own. Call from one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/errors.h"

namespace postdesk {

inline constexpr int kChannels = 11;

// Starts the layer (counted: each start wants one WSACleanup). True.
host::Result<bool> StartWinsock();
// Undoes one StartWinsock; once none is left, every call fails with
// WSANOTINITIALISED (10093) until the next start. Returns 0, or
// SOCKET_ERROR (-1) when the layer was not started.
int32_t WSACleanup();

// Looks up a host name or dotted address (IPv4). When found, Address gets
// the first address in network byte order; otherwise it keeps its value and
// the failure is remembered for the next ConnectSocket. Always True.
host::Result<bool> GetIPAdress(int32_t& address, std::u16string_view hostName);
// Creates a TCP socket into Socket and binds it to any local address and
// Port (0: any). False when either step fails.
host::Result<bool> CreateSocket(int32_t& socket, int32_t port);
// Connects to Address (network byte order) and Port. The address 0 is no
// destination: the call fails without connecting, with the error of a
// failed host lookup before it ("WSAEWSA_HOST_NOT_FOUND") or else
// WSAEADDRNOTAVAIL. A Port outside 0..65535 is an overflow error.
host::Result<bool> ConnectSocket(int32_t socket, int32_t address, int32_t port);
// Sends Text, with CR LF after it unless Raw is non-zero, repeating the
// send until every byte is taken. A text (with its CR LF) of more than
// 32,767 characters is an overflow error and sends nothing. On False part
// of the text may have gone.
host::Result<bool> SendSocket(int32_t socket, std::u16string_view text, int32_t raw);
// Channel 0..10: Line gets the next line of that channel without its
// CR LF, reading (4,096 bytes at most per read) until one is complete.
// False, with Line empty and the pending text kept, when the read fails or
// the peer closes first. Socket 0 is False without a read. A channel above
// 10 is a subscript-out-of-range error. A negative channel: one raw read of
// at most 32,000 bytes into Line, the pending buffers untouched.
//
// A line of more than `maxLength` bytes (without its CR LF) is an overflow
// error, with Line empty and the pending text kept, as soon as the bytes
// pending show it: a peer that never ends a line makes the layer hold at
// most one read more than `maxLength`. Raw reads have no such limit.
host::Result<bool> ReceiveSocket(int32_t socket, std::u16string& line, int32_t channel,
                                 size_t maxLength = SIZE_MAX);
// ReceiveSocket for channels 0..10 with the line's bytes as they came, for
// text that is kept in the code page it arrived in.
host::Result<bool> ReceiveLine(int32_t socket, std::string& line, int32_t channel,
                               size_t maxLength = SIZE_MAX);
// Drops the text pending on Channel (0..10). The mail exchanges call it as
// they open a connection, so that the rest of a line an earlier server cut
// off is not taken for the start of the new server's first reply.
void DiscardPending(int32_t channel);
// Closes Socket. False when the system refuses (socket 0 is no socket).
host::Result<bool> ReleaseSocket(int32_t socket);

// The name of an error code: "OK" for 0, the Windows Sockets name for the
// codes of the classic table, "UNKNOWN ERROR CODE" for any other.
std::u16string SocketError(int32_t code);
// The last error of the layer's system calls as its Windows Sockets code.
int32_t WSAGetLastError();
// SocketError of the last error.
std::u16string LastSocketError();
// The text the mail exchanges report after a failed step.
std::u16string ErrorString();

// Windows Sockets codes for the system's errno and host-lookup results.
int32_t WsaCodeFromErrno(int error);
int32_t WsaCodeFromLookup(int gaiError, int error);

namespace testing {
// Lets the system take at most `maxBytes` per send, as a busy peer makes it
// do; 0 restores whole sends. For the tests of the partial-send loop.
void LimitSendSize(size_t maxBytes);
}  // namespace testing

}  // namespace postdesk
