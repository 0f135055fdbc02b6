// FUNCTIONS: the mail control's text helpers for server replies and stored
// messages: test a reply's code, find a header field's value, split an
// address into bare address and display name, and pack a 16-bit count into
// two characters and back.
//
// A message is lines separated by CR LF; its header is the lines before the
// first empty line. GetHeader keeps the header's lines in a process-wide
// list with a cursor, which NextLine and GetLine walk; call from one thread
// and do not re-enter.
//
// The functions that can fail raise error number 2 with the prefix
// "Function <name> failed: " in front of the run time's description.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/errors.h"

namespace postdesk {

// The value of the first header field of Text named exactly Label (fields
// continued on lines starting with a blank or tab are joined first), or
// empty. Fails with an overflow when the header has more than 32,767 lines.
host::Result<std::u16string> GetHeader(std::u16string_view text, std::u16string_view label);
// Whether Reply starts with Expected (case-sensitive; an empty Expected is
// True).
bool ResAcc(std::u16string_view reply, std::u16string_view expected);
// The bare address of "Name <address>" (the address without its brackets),
// or Address itself when it has no brackets; "<>" stays "<>".
std::u16string Friendly(std::u16string_view address);
// The text in front of the first "<", unchanged (its trailing blank kept),
// or Address itself when it has no "<".
std::u16string UnFriendly(std::u16string_view address);
// The text before (after) the first ":", blanks trimmed at both ends; empty
// for a line without ":".
std::u16string HeaderLabel(std::u16string_view line);
std::u16string HeaderValue(std::u16string_view line);
// Whether Line starts with a space or a tab.
bool SpaceBegin(std::u16string_view line);
// The header line after the cursor, or empty at the end; the cursor stays.
std::u16string NextLine();
// Moves the cursor on and returns the line there; beyond the list it fails
// with "Subscript out of range".
host::Result<std::u16string> GetLine();
// The first character's code plus 256 times the second's (Windows-1252
// codes); a text of fewer than two characters is an invalid call.
host::Result<int32_t> Cvi(std::u16string_view text);
// The two characters low byte, high byte of N; a negative N is an invalid
// call, one above 32,767 an overflow.
host::Result<std::u16string> Mki(int32_t n);

}  // namespace postdesk
