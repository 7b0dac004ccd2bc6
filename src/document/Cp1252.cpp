#include "document/Cp1252.h"

namespace {
bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}
} // namespace

void AppendCp1252AsUtf8(std::string& out, std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Plain ASCII goes across in runs.
        const std::size_t from = i;
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
            ++i;
        out.append(bytes.data() + from, i - from);
        if (i == bytes.size())
            break;
        const auto b = static_cast<unsigned char>(bytes[i++]);
        const char32_t ch = Cp1252ToUnicode(b);
        if (ch < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
            out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    AppendCp1252AsUtf8(out, bytes);
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const auto* from = p;
        while (p < end && *p < 0x80)
            ++p;
        out.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(p - from));
        if (p == end)
            break;
        const unsigned char b = *p;
        // Length, smallest value and first bits of a sequence led by b.
        int length = 0;
        char32_t ch = 0, least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, ch = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, ch = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, ch = b & 0x07, least = 0x10000;
        }
        int taken = 1;
        while (taken < length && p + taken < end && IsContinuation(p[taken])) {
            ch = (ch << 6) | (p[taken] & 0x3F);
            ++taken;
        }
        const bool whole = length > 0 && taken == length && ch >= least && ch <= 0x10FFFF &&
                           (ch < 0xD800 || ch > 0xDFFF);
        const int byte = whole ? UnicodeToCp1252(ch) : -1;
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
        p += taken; // a broken sequence is one '?' up to where it broke
    }
    return out;
}
