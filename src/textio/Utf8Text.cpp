/*
 * Turns whole texts between code page 1252 and Unicode and tells where a text stops being valid.
 * Utf8ToAnsi writes into a second string and puts '?' for what the code page lacks, while
 * DecodeToAnsiInPlace overwrites its input and leaves zero bytes instead. Both give the failing
 * place as a line counted by LineOfOffset. IsUtf8 runs the same strict decoder without keeping its
 * characters.
 */
#include "textio/Utf8Text.h"

#include <cstdint>
#include <cstring>

#include "document/Cp1252.h"

char* AnsiToUtf8(const char* ansi, std::size_t size, char* out) {
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(ansi[i]);
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            continue;
        }
        const TCp1252Utf8Form& f = kCp1252Utf8.Forms[b];
        // Three bytes are copied whatever f.Size is, and out then moves by the real size. So out
        // needs room for three bytes even where the character takes two.
        std::memcpy(out, f.Bytes, 3);
        out += f.Size;
    }
    return out;
}

bool DecodeUtf8(const char*& p, const char* end, char32_t& ch) {
    return DecodeUtf8(p, end, ch, TUtf8Mode::Strict);
}

long long LineOfOffset(std::string_view text, std::size_t offset) {
    long long line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    return line;
}

TUtf8Decoding Utf8ToAnsi(std::string_view utf8, std::string& ansi) {
    TUtf8Decoding result;
    if (utf8.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        utf8.remove_prefix(kUtf8Bom.size());
    ansi.clear();
    ansi.reserve(utf8.size());
    const std::size_t bad = AppendUtf8AsCp1252(ansi, utf8, TUtf8Mode::Strict, result.Replaced);
    if (bad != std::string_view::npos) {
        result.Valid = false;
        result.BadLine = LineOfOffset(utf8, bad);
    }
    return result;
}

namespace {
// Line ends pass through decoding unchanged, so the line at the end of what
// is decoded so far is that of the byte where decoding stopped.
long long LineAtEnd(const char* begin, const char* end) {
    return LineOfOffset(std::string_view(begin, static_cast<std::size_t>(end - begin)),
                        static_cast<std::size_t>(end - begin));
}

char AnsiOrZero(char32_t ch) {
    const int b = ch == 0 ? -1 : UnicodeToCp1252(ch);
    return b < 0 ? '\0' : static_cast<char>(b);
}
} // namespace

bool HasUtf16Bom(std::string_view text) {
    return text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF";
}

bool DecodeToAnsiInPlace(std::string& text, TUnicodeForm form, long long& badLine) {
    badLine = 0;
    char* const begin = text.data();
    const char* p = begin;
    const char* const end = begin + text.size();
    // Writing never overtakes reading: a character is read from at least as many bytes as the one
    // byte it becomes.
    char* out = begin;
    if (form == TUnicodeForm::Utf8) {
        if (text.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0)
            p += kUtf8Bom.size();
        while (p < end) {
            const char* run = p;
            while (run < end && static_cast<unsigned char>(*run) < 0x80)
                ++run;
            if (run > p) {
                // After a dropped mark or a shortened character out lags behind p, and the two
                // ranges may overlap, hence memmove. Until then the run already stands where it
                // belongs.
                if (out != p)
                    std::memmove(out, p, static_cast<std::size_t>(run - p));
                out += run - p;
                p = run;
                continue;
            }
            char32_t ch;
            if (!DecodeUtf8(p, end, ch, TUtf8Mode::Strict)) {
                // The bytes before out are already decoded, so lines are counted there, not in the
                // half overwritten source.
                badLine = LineAtEnd(begin, out);
                return false;
            }
            *out++ = AnsiOrZero(ch);
        }
    } else {
        const bool little = !(end - p >= 2 && static_cast<unsigned char>(p[0]) == 0xFE &&
                              static_cast<unsigned char>(p[1]) == 0xFF);
        if (HasUtf16Bom(text))
            p += 2;
        auto unit = [little](const char* q) -> char32_t {
            const unsigned a = static_cast<unsigned char>(q[0]);
            const unsigned b = static_cast<unsigned char>(q[1]);
            return little ? (b << 8 | a) : (a << 8 | b);
        };
        while (end - p >= 2) {
            char32_t ch = unit(p);
            p += 2;
            if (ch >= 0xD800 && ch <= 0xDFFF) { // a pair, or a lone half: none the code page has
                // A full pair such as D83D DE00 is taken whole, so its four bytes give one zero
                // byte, not two.
                if (ch <= 0xDBFF && end - p >= 2 && unit(p) >= 0xDC00 && unit(p) <= 0xDFFF)
                    p += 2;
                ch = 0;
            }
            *out++ = AnsiOrZero(ch);
        }
        if (p != end) { // half a unit
            badLine = LineAtEnd(begin, out);
            return false;
        }
    }
    text.resize(static_cast<std::size_t>(out - begin));
    return true;
}

bool IsUtf8(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        std::uint64_t w;
        // Eight bytes without a high bit are ASCII and are skipped together; memcpy lets p be
        // unaligned.
        if (end - p >= 8 && (std::memcpy(&w, p, 8), (w & 0x8080808080808080u) == 0)) {
            p += 8;
            continue;
        }
        char32_t ch;
        if (!DecodeUtf8(p, end, ch, TUtf8Mode::Strict))
            return false;
    }
    return true;
}
