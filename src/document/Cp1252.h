#pragma once

#include <string>
#include <string_view>

// Table texts are code page 1252 bytes; what goes to and comes from other
// programs as bytes is UTF-8. A character code page 1252 cannot hold, and a
// byte that is no part of a well-formed UTF-8 sequence, becomes '?'.

// The character of one code page 1252 byte. The five unassigned bytes of
// 0x80..0x9F stand for the C1 controls of the same value, so every byte
// goes there and back unchanged.
char32_t Cp1252ToUnicode(unsigned char byte);
// The byte of a character, or -1 when code page 1252 has none.
int UnicodeToCp1252(char32_t ch);

void AppendCp1252AsUtf8(std::string& out, std::string_view bytes);
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string_view utf8);
