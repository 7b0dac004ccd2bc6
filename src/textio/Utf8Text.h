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
