#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ReaderChecks.h"
#include "print/PdfWriter.h"

namespace {
unsigned U16(const std::string& s, std::size_t at) {
    return at + 2 <= s.size() ? static_cast<unsigned>(static_cast<unsigned char>(s[at]) << 8 |
                                                      static_cast<unsigned char>(s[at + 1]))
                              : 0;
}
std::uint32_t U32(const std::string& s, std::size_t at) {
    return std::uint32_t{U16(s, at)} << 16 | U16(s, at + 2);
}

// The tables of an sfnt file by tag; a table reaching past the end is cut.
std::map<std::string, std::string> Tables(const std::string& file) {
    std::map<std::string, std::string> tables;
    const unsigned count = U16(file, 4);
    for (unsigned i = 0; i < count && 12 + 16 * (i + 1) <= file.size(); ++i) {
        const std::size_t record = 12 + 16 * i;
        const std::size_t offset = U32(file, record + 8), length = U32(file, record + 12);
        if (offset <= file.size())
            tables[file.substr(record, 4)] = file.substr(offset, length);
    }
    return tables;
}

// Glyph g's outline bytes, by the table's own locations.
std::string GlyphData(const std::map<std::string, std::string>& t, unsigned g) {
    const auto head = t.find("head"), loca = t.find("loca"), glyf = t.find("glyf");
    if (head == t.end() || loca == t.end() || glyf == t.end())
        return std::string();
    const bool wide = U16(head->second, 50) == 1;
    const std::size_t from = wide ? U32(loca->second, 4 * g) : 2 * U16(loca->second, 2 * g);
    const std::size_t to =
        wide ? U32(loca->second, 4 * (g + 1)) : 2 * U16(loca->second, 2 * (g + 1));
    return to >= from && to <= glyf->second.size() ? glyf->second.substr(from, to - from)
                                                   : std::string();
}

// The glyphs a composite glyph is made of.
std::vector<unsigned> Parts(const std::string& glyph) {
    std::vector<unsigned> parts;
    if (glyph.size() < 10 || U16(glyph, 0) < 0x8000)
        return parts;
    for (std::size_t at = 10; at + 4 <= glyph.size();) {
        const unsigned flags = U16(glyph, at);
        parts.push_back(U16(glyph, at + 2));
        at += 4 + ((flags & 0x0001) ? 4 : 2) +
              ((flags & 0x0008)   ? 2
               : (flags & 0x0040) ? 4
               : (flags & 0x0080) ? 8
                                  : 0);
        if (!(flags & 0x0020))
            break;
    }
    return parts;
}

// The font program a PDF the writer made embeds, unpacked: the stream
// whose dictionary holds marker.
std::string EmbeddedFont(const std::string& pdf, const char* marker) {
    const std::size_t at = pdf.find(marker);
    if (at == std::string::npos)
        return std::string();
    const std::size_t lengthAt = pdf.rfind("/Length ", at);
    const std::size_t packed = std::stoul(pdf.substr(lengthAt + 8, 12));
    const std::size_t data = pdf.find("stream\n", at) + 7;
    // qUncompress wants the length before zlib's stream; it grows its
    // buffer from there when the guess is short.
    QByteArray z("\0\0\x10\0", 4);
    z += QByteArray(pdf.data() + data, static_cast<qsizetype>(packed));
    const QByteArray font = qUncompress(z);
    return std::string(font.constData(), static_cast<std::size_t>(font.size()));
}
} // namespace

std::string CheckFontFaceBytes(const unsigned char* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    const auto tables = Tables(file);
    TPdfWriter pdf({595, 842, 14, 14, 1200, QStringLiteral("T"), QStringLiteral("C")});
    const int face = pdf.AddFace("face", [&](const char* tag) {
        const auto t = tables.find(tag);
        return t == tables.end() ? QByteArray() : QByteArray::fromStdString(t->second);
    });
    if (face < 0)
        return std::string(); // refused: Qt's engine draws instead
    const unsigned glyphs = U16(tables.at("maxp"), 4);
    // Every other glyph, and ids past the last one, which must not be embedded.
    std::vector<TPdfWriter::TGlyph> text;
    for (unsigned g = 0; g < glyphs + 2 && g < 300; g += 2)
        text.push_back({static_cast<std::uint16_t>(g), 500.0 * g, 100, 0x41});
    pdf.NewPage();
    pdf.AddText(face, 100, text);
    const std::string out = pdf.Finish();
    if (out.empty())
        return std::string(); // the subsetter could not read it: Qt's engine draws instead
    if (out.rfind("%PDF-1.4\n", 0) != 0 || out.size() < 6 ||
        out.substr(out.size() - 6) != "%%EOF\n")
        return "not a whole PDF";
    // Each cross-reference entry points at its object.
    const std::size_t xref = out.rfind("\nxref\n0 ");
    if (xref == std::string::npos)
        return "no cross-reference table";
    const int objects = std::stoi(out.substr(xref + 8, 10));
    for (int o = 1; o < objects; ++o) {
        const std::size_t entry = out.find('\n', xref + 6) + 1 + 20 * o;
        const std::size_t offset = std::stoul(out.substr(entry, 10));
        if (out.compare(offset, std::to_string(o).size() + 6, std::to_string(o) + " 0 obj") != 0)
            return "object " + std::to_string(o) + " is not where the table says";
    }
    if (tables.count("glyf") == 0) {
        // CFF outlines go in as the bare table.
        const std::string cff = EmbeddedFont(out, "/Subtype /CIDFontType0C");
        if (cff.empty() || cff[0] != 1)
            return "no embedded CFF font";
        return std::string();
    }
    const std::string font = EmbeddedFont(out, " /Length1 ");
    if (font.empty())
        return "no embedded font";
    const auto kept = Tables(font);
    for (const char* tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf"})
        if (!kept.count(tag))
            return std::string("the embedded font has no ") + tag;
    // The glyphs drawn and, over and over, the parts of those that are made
    // of others are embedded; no other glyph is.
    std::vector<char> needed(glyphs, 0);
    std::vector<unsigned> todo;
    for (unsigned g = 0; g < glyphs && g < 300; g += 2)
        todo.push_back(g);
    unsigned highest = 0;
    while (!todo.empty()) {
        const unsigned g = todo.back();
        todo.pop_back();
        if (needed[g])
            continue;
        needed[g] = 1;
        highest = std::max(highest, g);
        for (const unsigned part : Parts(GlyphData(tables, g)))
            if (part < glyphs)
                todo.push_back(part);
    }
    // The ids stay: the subset ends after the highest glyph it holds.
    const unsigned count = U16(kept.at("maxp"), 4);
    const bool wide = U16(kept.at("head"), 50) == 1;
    if (count <= highest || count > glyphs ||
        kept.at("loca").size() < (wide ? 4u : 2u) * (count + 1))
        return "the embedded font's glyph count or locations do not fit its glyphs";
    const std::size_t end =
        wide ? U32(kept.at("loca"), 4 * count) : 2 * U16(kept.at("loca"), 2 * count);
    if (end > kept.at("glyf").size())
        return "the embedded outlines end before the locations say";
    // A glyph comes as it is, less any padding after its data, and padded
    // with up to three zeros of its own.
    for (unsigned g = 0; g < count; ++g) {
        const std::string original = GlyphData(tables, g);
        std::string embedded = GlyphData(kept, g);
        if (!needed[g] && !embedded.empty())
            return "glyph " + std::to_string(g) + " was embedded though not drawn";
        for (int pad = 0; pad < 3 && !embedded.empty() && embedded.back() == '\0' &&
                          original.compare(0, embedded.size(), embedded) != 0;
             ++pad)
            embedded.pop_back();
        if (needed[g] && original.compare(0, embedded.size(), embedded) != 0)
            return "glyph " + std::to_string(g) + " was not embedded as it is";
    }
    return std::string();
}
