#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 for the command-line tool's texts: the table's bytes written out
// fast, and a strict reading that says where a text is not UTF-8. Both are
// the codec of document/Cp1252.h under the names the importers use.

// Each byte of ansi (code page 1252) as UTF-8, written from out on: at most
// 3 bytes a byte. Returns the end of what was written.
char* AnsiToUtf8(const char* ansi, std::size_t size, char* out);

// The UTF-8 byte-order mark.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One character of strict UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF) from p on, which moves past it. False, with p unmoved, when
// the bytes from p on are not one.
bool DecodeUtf8(const char*& p, const char* end, char32_t& ch);

// The line (from 1) that the byte at offset holds: lines end at LF, CR LF
// or a lone CR.
long long LineOfOffset(std::string_view text, std::size_t offset);

struct TUtf8Decoding {
    bool Valid = true;
    long long BadLine = 0;  // when not valid: the line of the first bad byte
    long long Replaced = 0; // characters that became '?'
};

// A whole UTF-8 text as code page 1252, a leading byte-order mark dropped.
// A character code page 1252 cannot hold becomes '?'. When the text is not
// UTF-8, ansi is left incomplete and BadLine tells where.
TUtf8Decoding Utf8ToAnsi(std::string_view utf8, std::string& ansi);

// A whole text as code page 1252, in place: UTF-8, or UTF-16 in the order
// its byte-order mark says (little-endian without one), the mark dropped.
// Code page 1252 is never longer than either, so the text is held once. A
// character code page 1252 cannot hold, and a zero character, becomes a
// zero byte, for the reader to turn into '?' and count where it keeps it.
// False when the text is not of that encoding; badLine then tells the line
// (from 1) and the text is left half done.
enum class TUnicodeForm { Utf8, Utf16 };
bool DecodeToAnsiInPlace(std::string& text, TUnicodeForm form, long long& badLine);

// Whether the text starts with a UTF-16 byte-order mark.
bool HasUtf16Bom(std::string_view text);

// Whether the whole text is strict UTF-8 (a byte-order mark or not).
bool IsUtf8(std::string_view text);
