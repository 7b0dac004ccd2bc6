/*
 * Converts whole texts between code page 1252 and UTF-8, copying runs of ASCII in one piece and
 * the other characters singly, outward through the precomputed table and inward through the
 * decoder and a reverse lookup.
 */
#include "document/Cp1252.h"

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
        const TCp1252Utf8Form& f = kCp1252Utf8.Forms[static_cast<unsigned char>(bytes[i++])];
        out.append(f.Bytes, f.Size);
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
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        const char* from = p;
        while (p < end && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        out.append(from, p);
        char32_t ch;
        // Lenient decoding fails only at the end of the text. Broken bytes come back as U+FFFD,
        // which has no code page 1252 byte and so turns into '?' below.
        if (!DecodeUtf8(p, end, ch, TUtf8Mode::Lenient))
            break;
        const int byte = UnicodeToCp1252(ch);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}
