#include "textio/Utf8Text.h"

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
