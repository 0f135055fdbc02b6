// Text conversions. Automation text is UTF-16; the file system and the
// terminal speak UTF-8; the "ANSI" code page of the 8-bit interfaces and of
// one-byte-per-character file formats is Windows-1252, in which a character
// the code page cannot hold becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Each byte that does not start a well-formed sequence (a stray or missing
// continuation byte, an overlong form, a surrogate, a code point past
// U+10FFFF) becomes U+FFFD; what follows it is decoded as usual.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The code point at utf16[*i], joining a surrogate pair and moving *i to its
// second half; a lone surrogate reads as U+FFFD.
char32_t CodePointAt(std::u16string_view utf16, size_t* i);

// Windows-1252 bytes to UTF-16 and back.
std::u16string AnsiToUtf16(std::string_view ansi);
// The same into `out`, replacing what it held and keeping its capacity.
void AnsiToUtf16(std::string_view ansi, std::u16string& out);
std::string Utf16ToAnsi(std::u16string_view utf16);
// Windows-1252 bytes to UTF-8 into `out`, replacing what it held; runs of
// ASCII are copied as they are.
void AnsiToUtf8(std::string_view ansi, std::string& out);
char16_t AnsiCharToUtf16(unsigned char c);
// The Windows-1252 byte of one UTF-16 unit, or '?' when the code page lacks it.
unsigned char Utf16CharToAnsi(char16_t c);

// Case folding for names compared without regard to case (registry keys,
// profile sections, member names): ASCII and Latin-1 letters.
char16_t FoldCase(char16_t c);
std::u16string FoldCase(std::u16string_view s);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view s);
// The UTF-8 name in the form names are compared in when every character
// counts: ASCII letters lowered directly, other text by full Unicode case
// folding ("STRASSE" and "straße" fold alike). Malformed UTF-8 is folded
// byte for byte in its ASCII part and kept as it is otherwise.
std::string FoldCaseUtf8(std::string_view utf8);

}  // namespace platform
