/*
 * Turns Windows-1252 text into UTF-8 and back. Going out, each byte from 0x80 up is looked up in a
 * table that is built at the first call and then shared. Coming in, Utf8ToAnsi copies ASCII runs
 * whole and hands everything else to DecodeUtf8, which takes one character at a time. The first
 * malformed sequence ends the conversion, and its line number is reported.
 */
#include "dbfile/Utf8Text.h"

#include <array>
#include <cstring>

#include "document/Cp1252.h"

namespace {
// Every byte's UTF-8 form, worked out once.
struct TUtf8Form {
    unsigned char Size;
    char Bytes[3];
};

std::array<TUtf8Form, 256> MakeForms() {
    std::array<TUtf8Form, 256> forms{};
    for (int b = 0; b < 256; ++b) {
        const std::string utf8 = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
        TUtf8Form& f = forms[static_cast<std::size_t>(b)];
        f.Size = static_cast<unsigned char>(utf8.size());
        // Windows-1252 characters all lie below U+10000, so three bytes hold the longest form:
        // 0x80, the euro sign, becomes E2 82 AC.
        std::memcpy(f.Bytes, utf8.data(), utf8.size());
    }
    return forms;
}

const std::array<TUtf8Form, 256>& Forms() {
    static const std::array<TUtf8Form, 256> forms = MakeForms();
    return forms;
}
} // namespace

// The caller provides the room, 3 * size bytes at worst, and gets back the end of the written
// text. No terminating zero is added.
char* AnsiToUtf8(const char* ansi, std::size_t size, char* out) {
    const std::array<TUtf8Form, 256>& forms = Forms();
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(ansi[i]);
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            continue;
        }
        const TUtf8Form& f = forms[b];
        // Copies three bytes whatever the form's size; the next character overwrites the surplus
        // because out moves on by Size only.
        std::memcpy(out, f.Bytes, 3);
        out += f.Size;
    }
    return out;
}

// On failure p and ch stay as they were, so the caller can still tell where the bad sequence
// starts. Empty input also returns false.
bool DecodeUtf8(const char*& p, const char* end, char32_t& ch) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const auto* e = reinterpret_cast<const unsigned char*>(end);
    if (s == e)
        return false;
    const unsigned char b = s[0];
    int size;
    char32_t value;
    char32_t least;
    if (b < 0x80) {
        ch = b;
        ++p;
        return true;
    } else if (b >= 0xC2 && b <= 0xDF) {
        size = 2, value = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        size = 3, value = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        size = 4, value = b & 0x07, least = 0x10000;
    } else {
        return false;
    }
    if (e - s < size)
        return false;
    for (int i = 1; i < size; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return false;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        value = (value << 6) | (s[i] & 0x3F);
    }
    // Refuses forms longer than needed, values past the end of Unicode and surrogate halves.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    ch = value;
    p += size;
    return true;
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
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        // Runs of ASCII go across as they are.
        const char* run = p;
        while (run < end && static_cast<unsigned char>(*run) < 0x80)
            ++run;
        ansi.append(p, run);
        p = run;
        if (p == end)
            break;
        char32_t ch;
        if (!DecodeUtf8(p, end, ch)) {
            result.Valid = false;
            // On this path ansi keeps what was converted before the bad sequence.
            result.BadLine = LineOfOffset(utf8, static_cast<std::size_t>(p - utf8.data()));
            return result;
        }
        const int b = UnicodeToCp1252(ch);
        if (b < 0)
            ++result.Replaced;
        ansi.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return result;
}
