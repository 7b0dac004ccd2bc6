#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Table texts are code page 1252 bytes; what goes to and comes from other
// programs as bytes is UTF-8. A character code page 1252 cannot hold, and a
// byte that is no part of a well-formed UTF-8 sequence, becomes '?'.
//
// The table below is kept by hand rather than asked of a conversion library:
// the five bytes the code page leaves unassigned must go there and back, and
// the libraries at hand either refuse them or map them to U+FFFD.

// The characters of the bytes 0x80..0x9F. The five unassigned ones stand
// for the C1 controls of the same value, so every byte goes there and back
// unchanged.
inline constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The character of one code page 1252 byte.
constexpr char32_t Cp1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte;
}
// The byte of a character, or -1 when code page 1252 has none.
inline int UnicodeToCp1252(char32_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<int>(ch);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == ch)
            return 0x80 + i;
    return -1;
}

// --- The one UTF-8 codec of the program ---------------------------------

// Writes ch (at most U+10FFFF, no surrogate) as UTF-8 from out on, at most
// 4 bytes; returns the end.
constexpr char* PutUtf8(char32_t ch, char* out) {
    if (ch < 0x80) {
        *out++ = static_cast<char>(ch);
    } else if (ch < 0x800) {
        *out++ = static_cast<char>(0xC0 | (ch >> 6));
        *out++ = static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (ch >> 12));
        *out++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (ch >> 18));
        *out++ = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

inline void AppendUtf8(std::string& out, char32_t ch) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(PutUtf8(ch, bytes) - bytes));
}

// Every code page 1252 byte's UTF-8 form (1 to 3 bytes), worked out by the
// compiler from the encoder above.
struct TCp1252Utf8Form {
    unsigned char Size;
    char Bytes[3];
};

struct TCp1252Utf8Table {
    TCp1252Utf8Form Forms[256];
};

constexpr TCp1252Utf8Table MakeCp1252Utf8Table() {
    TCp1252Utf8Table t{};
    for (int b = 0; b < 256; ++b) {
        char bytes[4] = {};
        const char* end = PutUtf8(Cp1252ToUnicode(static_cast<unsigned char>(b)), bytes);
        TCp1252Utf8Form& f = t.Forms[b];
        f.Size = static_cast<unsigned char>(end - bytes);
        for (int i = 0; i < 3; ++i)
            f.Bytes[i] = bytes[i];
    }
    return t;
}

inline constexpr TCp1252Utf8Table kCp1252Utf8 = MakeCp1252Utf8Table();

// Strict: a text that is not UTF-8 is refused where it breaks. Lenient: a
// broken sequence is one replacement character up to where it broke, and
// the reading goes on.
enum class TUtf8Mode { Strict, Lenient };

// One character of UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF) from p on; p moves past it. At bytes that are no such character:
// Strict gives false with p unmoved; Lenient gives true with ch U+FFFD, p
// past the lead byte and the continuation bytes that followed it as far as
// the sequence could go. False at the end.
inline bool DecodeUtf8(const char*& p, const char* end, char32_t& ch, TUtf8Mode mode) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const auto* e = reinterpret_cast<const unsigned char*>(end);
    if (s == e)
        return false;
    const unsigned char b = s[0];
    if (b < 0x80) {
        ch = b;
        ++p;
        return true;
    }
    int size = 0;
    char32_t value = 0, least = 0;
    if (b >= 0xC2 && b <= 0xDF)
        size = 2, value = b & 0x1F, least = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        size = 3, value = b & 0x0F, least = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        size = 4, value = b & 0x07, least = 0x10000;
    int taken = 1;
    while (taken < size && s + taken < e && (s[taken] & 0xC0) == 0x80) {
        value = (value << 6) | (s[taken] & 0x3F);
        ++taken;
    }
    if (size > 0 && taken == size && value >= least && value <= 0x10FFFF &&
        (value < 0xD800 || value > 0xDFFF)) {
        ch = value;
        p += size;
        return true;
    }
    if (mode == TUtf8Mode::Strict)
        return false;
    ch = 0xFFFD;
    p += taken;
    return true;
}

// --- Whole texts ------------------------------------------------------------

void AppendCp1252AsUtf8(std::string& out, std::string_view bytes);
std::string Cp1252ToUtf8(std::string_view bytes);
// The one loop from UTF-8 to code page 1252: appends utf8 to out, at most
// limit characters, counting in replaced the characters that became '?'.
// npos when all was read; otherwise the offset where it stopped: in strict
// mode where it is not UTF-8 (the first bad byte), or at the limit.
std::size_t AppendUtf8AsCp1252(std::string& out, std::string_view utf8, TUtf8Mode mode,
                               long long& replaced, std::size_t limit = std::string_view::npos);
// Lenient: what is not UTF-8 becomes '?' as well. With a limit, only the
// first limit characters.
std::string Utf8ToCp1252(std::string_view utf8);
std::string Utf8ToCp1252(std::string_view utf8, std::size_t limit);
