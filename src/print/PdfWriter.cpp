#include "print/PdfWriter.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>

#include "print/FontTables.h"
#include "print/PagePacker.h"

namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Positions closer than this to where the advances put a glyph are left
// alone; in device pixels (at 1200 dpi, a 600000th of an inch).
constexpr double kPlaced = 0.002;

// A number as a PDF wants it: fixed point, no trailing zeros.
void AppendNumber(std::string& out, double v, int decimals) {
    char buf[64];
    char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
    if (decimals > 0) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0')
        out += '0';
    else
        out.append(buf, end);
}
// To thousandths, as the adjustments in a glyph string are written.
double RoundedToThousandths(double v) {
    return std::round(v * 1000.0) / 1000.0;
}
void AppendInt(std::string& out, long long v) {
    out += std::to_string(v);
}
void AppendHex4(std::string& out, std::uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    const char hex[4] = {digits[v >> 12 & 15], digits[v >> 8 & 15], digits[v >> 4 & 15],
                         digits[v & 15]};
    out.append(hex, 4);
}
// A glyph id in a literal string: its two bytes, escaped where a string
// would end or a reader would change them (a carriage return reads as a
// line feed). Half the bytes of hex digits, for the packing to go through.
void AppendGlyphId(std::string& out, std::uint32_t id) {
    for (const auto b : {static_cast<char>(id >> 8 & 0xFF), static_cast<char>(id & 0xFF)}) {
        if (b == '(' || b == ')' || b == '\\')
            out += '\\';
        else if (b == '\r') {
            out += "\\r";
            continue;
        }
        out += b;
    }
}
// A character as UTF-16 hex digits, as ToUnicode maps want it.
void AppendUtf16Hex(std::string& out, char32_t c) {
    if (c < 0x10000) {
        AppendHex4(out, c);
        return;
    }
    c -= 0x10000;
    AppendHex4(out, 0xD800 + (c >> 10));
    AppendHex4(out, 0xDC00 + (c & 0x3FF));
}
// What a glyph stands for as ToUnicode maps want it: a ligature of Latin
// letters as its letters, so that a search for "office" finds the word
// drawn with the "ffi" glyph.
void AppendLettersHex(std::string& out, char32_t c) {
    static const char* const ligatures[] = {"ff", "fi", "fl", "ffi", "ffl"};
    if (c < 0xFB00 || c > 0xFB04) {
        AppendUtf16Hex(out, c);
        return;
    }
    for (const char* letter = ligatures[c - 0xFB00]; *letter; ++letter)
        AppendHex4(out, static_cast<unsigned char>(*letter));
}
// A text string of the document information: UTF-16 with its mark.
std::string TextString(const QString& text) {
    std::string out = "<FEFF";
    for (const QChar c : text)
        AppendHex4(out, c.unicode());
    return out + '>';
}

// A PDF name from a font's PostScript name: printable ASCII without the
// characters that end or escape a name.
std::string NameOf(const std::string& raw) {
    std::string name;
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c))
            name += ch;
    }
    return name.empty() ? std::string("Font") : name.substr(0, 63);
}

// The name tag of face index's subset: six capitals.
std::string SubsetTag(std::size_t index) {
    std::string tag = "VLMAAA";
    for (std::size_t k = 5; k >= 3 && index > 0; --k, index /= 26)
        tag[k] = static_cast<char>('A' + index % 26);
    return tag + '+';
}

} // namespace

struct TPdfWriter::TFace {
    std::string Key;
    QByteArray Head, Hhea, Hmtx, Os2;
    bool Cff = false; // outlines in a CFF table rather than TrueType ones
    THbFace Source;   // the tables the subset is made from
    unsigned Glyphs = 0, UnitsPerEm = 0, HMetrics = 0;
    std::string PsName;
    std::vector<char> Used;
    std::vector<char32_t> Unicode;
    TReverseMap Reverse;

    // Of every glyph, in thousandths of the em: its advance as first drawn
    // where that is known, so that the glyphs after it need no adjustment,
    // else the font's own in whole thousandths.
    std::vector<double> Widths;

    double Width(unsigned glyph) const { return Widths[glyph]; }
    std::string FontFile() const;
};

struct TPdfWriter::TPage {
    std::string Content;
    int Font = -1; // the face and size the content last chose
    double Size = 0;
};

TPdfWriter::TPdfWriter(TSetup setup)
    : Setup_(std::move(setup)), Packer_(std::make_unique<TPagePacker>()) {}
TPdfWriter::~TPdfWriter() = default;

int TPdfWriter::FindFace(const std::string& key) const {
    for (std::size_t i = 0; i < Faces_.size(); ++i)
        if (Faces_[i].Key == key)
            return static_cast<int>(i);
    return -1;
}

int TPdfWriter::AddFace(const std::string& key, const TTableReader& table, TReverseMap reverse) {
    return Add(key, table, std::move(reverse), nullptr);
}

std::optional<int> TPdfWriter::AddFaceOfFile(const std::string& key, const std::string& path,
                                             unsigned index, std::string_view head,
                                             TReverseMap reverse) {
    TFileTables tables;
    THbFace file = FaceOfFile(path, index, head, tables);
    if (!file)
        return std::nullopt;
    // The face keeps the file mapped for as long as the writer keeps the face.
    const auto table = [&tables](const char* tag) {
        for (const auto& [t, bytes] : tables)
            if (t == tag)
                return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return QByteArray();
    };
    return Add(key, table, std::move(reverse), file.release());
}

int TPdfWriter::Add(const std::string& key, const TTableReader& table, TReverseMap reverse,
                    hb_face_t* fileFace) {
    THbFace file(fileFace);
    TFace f;
    f.Key = key;
    f.Head = table("head");
    f.Hhea = table("hhea");
    f.Hmtx = table("hmtx");
    const QByteArray maxp = table("maxp");
    if (f.Head.size() < 54 || f.Hhea.size() < 36 || maxp.size() < 6)
        return -1;
    // The tables of a variable face hold its default instance only, not the
    // weight it is drawn in.
    if (!table("fvar").isEmpty())
        return -1;
    f.Os2 = table("OS/2");
    // Embedding restricted (bit 1 alone of the licence bits) or bitmaps only.
    const unsigned fsType = f.Os2.size() >= 10 ? TableU16(View(f.Os2), 8) : 0;
    if ((fsType & 0x000F) == 0x0002 || (fsType & 0x0200) != 0)
        return -1;
    f.UnitsPerEm = TableU16(View(f.Head), 18);
    f.Glyphs = TableU16(View(maxp), 4);
    f.HMetrics = TableU16(View(f.Hhea), 34);
    if (f.UnitsPerEm < 16 || f.UnitsPerEm > 16384 || f.Glyphs == 0 || f.HMetrics == 0 ||
        f.HMetrics > f.Glyphs || f.Hmtx.size() < 4 * static_cast<qsizetype>(f.HMetrics))
        return -1;

    // Read once; without the file, only looked at until the face is made of
    // them, which copies them.
    const QByteArray glyf = table("glyf");
    QByteArray loca, cff;
    f.Cff = glyf.isEmpty();
    if (!f.Cff) {
        loca = table("loca");
        // Locations the subsetter would read as empty glyphs draw nothing
        // where Qt's engine draws the face's own outlines.
        if (!GlyphLocationsHold(View(f.Head), View(loca), View(glyf), f.Glyphs))
            return -1;
    } else {
        // A face of CFF outlines goes into the file as its CFF table alone,
        // which a CID font reads by glyph id only when it is not CID-keyed.
        cff = table("CFF ");
        if (cff.isEmpty() || CidKeyed(View(cff)))
            return -1; // a bitmap face, CFF2 (variable), or CID-keyed
    }
    if (file) {
        f.Source = std::move(file);
    } else {
        // With the hinting tables, what the glyphs are drawn with, as Qt's
        // engine embeds it: PDF readers take the names, metrics and
        // character map from the PDF.
        const QByteArray cvt = f.Cff ? QByteArray() : table("cvt ");
        const QByteArray fpgm = f.Cff ? QByteArray() : table("fpgm");
        const QByteArray prep = f.Cff ? QByteArray() : table("prep");
        f.Source = FaceOfTables({{"head", View(f.Head)},
                                 {"hhea", View(f.Hhea)},
                                 {"hmtx", View(f.Hmtx)},
                                 {"maxp", View(maxp)},
                                 {"glyf", View(glyf)},
                                 {"loca", View(loca)},
                                 {"cvt ", View(cvt)},
                                 {"fpgm", View(fpgm)},
                                 {"prep", View(prep)},
                                 {"CFF ", View(cff)}});
    }
    if (!f.Source)
        return -1;
    f.PsName = NameOf(PostScriptName(View(table("name"))));
    // Every text asks for them, glyph by glyph.
    f.Widths.resize(f.Glyphs);
    for (unsigned g = 0; g < f.Glyphs; ++g) {
        const unsigned entry = g < f.HMetrics ? g : f.HMetrics - 1;
        f.Widths[g] = std::round(TableU16(View(f.Hmtx), 4 * entry) * 1000.0 / f.UnitsPerEm);
    }
    f.Used.assign(f.Glyphs, 0);
    f.Used[0] = 1; // .notdef, which every font program needs
    f.Unicode.assign(f.Glyphs, 0);
    f.Reverse = std::move(reverse);
    Faces_.push_back(std::move(f));
    return static_cast<int>(Faces_.size()) - 1;
}

// The face's font program with the outlines of its used glyphs only; the
// glyph ids stay, so the pages' glyph strings need no mapping. Empty when
// the subsetter refuses the face.
std::string TPdfWriter::TFace::FontFile() const {
    return SubsetFontProgram(Source.get(), Used, Cff);
}

void TPdfWriter::EndPage() {
    if (!Pages_.empty() && !Pages_.back().Content.empty()) {
        Pages_.back().Content += "ET\nQ\n";
        Packer_->Add(std::move(Pages_.back().Content));
        Pages_.back().Content.clear();
    }
}

void TPdfWriter::NewPage() {
    EndPage();
    Pages_.emplace_back();
    std::string& out = Pages_.back().Content;
    // Device pixels from the drawing area's top left, y downward.
    const double scale = 72.0 / Setup_.Resolution;
    out += "q\n";
    AppendNumber(out, scale, 9);
    out += " 0 0 ";
    AppendNumber(out, -scale, 9);
    out += ' ';
    AppendNumber(out, Setup_.OriginX, 6);
    out += ' ';
    AppendNumber(out, Setup_.PageHeight - Setup_.OriginY, 6);
    out += " cm\nBT\n";
}

void TPdfWriter::AddText(int face, double size, const std::vector<TGlyph>& glyphs) {
    if (glyphs.empty() || face < 0 || face >= static_cast<int>(Faces_.size()) || size <= 0)
        return;
    if (Pages_.empty())
        NewPage();
    TFace& f = Faces_[face];
    TPage& page = Pages_.back();
    std::string& out = page.Content;
    if (page.Font != face || page.Size != size) {
        out += "/F";
        AppendInt(out, face + 1);
        out += ' ';
        AppendNumber(out, size, 6);
        out += " Tf\n";
        page.Font = face;
        page.Size = size;
    }
    double lineY = 0, pen = 0;
    bool open = false;
    for (const TGlyph& g : glyphs) {
        const unsigned id = g.Id < f.Glyphs ? g.Id : 0;
        // A width is fixed once a glyph is drawn: the pages so far rely on it.
        if (!f.Used[id] && g.Advance > 0)
            f.Widths[id] = std::round(g.Advance * 1000.0 / size * 1e4) / 1e4;
        f.Used[id] = 1;
        if (g.Unicode && !f.Unicode[id])
            f.Unicode[id] = g.Unicode;
        if (!open || std::abs(g.Y - lineY) > kPlaced) {
            if (open)
                out += ")]TJ\n";
            // The text matrix turns the glyphs upright again in the flipped space.
            out += "1 0 0 -1 ";
            AppendNumber(out, g.X, 6);
            out += ' ';
            AppendNumber(out, g.Y, 6);
            out += " Tm[(";
            lineY = g.Y;
            pen = g.X;
            open = true;
        } else if (std::abs(g.X - pen) > kPlaced) {
            const double move = RoundedToThousandths((pen - g.X) * 1000.0 / size);
            out += ')';
            AppendNumber(out, move, 3);
            out += '(';
            pen -= move * size / 1000.0;
        }
        AppendGlyphId(out, id);
        pen += f.Width(id) * size / 1000.0;
    }
    out += ")]TJ\n";
}

std::string TPdfWriter::Finish() {
    if (Pages_.empty())
        NewPage();
    // Object numbers: the fixed ones, two a page, five a face.
    const int catalog = 1, pageTree = 2, info = 3, resources = 4;
    const int firstPage = 5;
    const int firstFace = firstPage + 2 * static_cast<int>(Pages_.size());
    const int objects = firstFace + 5 * static_cast<int>(Faces_.size());

    EndPage();
    std::vector<std::string> packed = Packer_->Take();
    if (packed.size() != Pages_.size())
        return std::string();

    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets(objects, 0);
    auto begin = [&](int object) {
        offsets[object] = out.size();
        AppendInt(out, object);
        out += " 0 obj\n";
    };
    auto stream = [&](const std::string& data, const std::string& extra) {
        out += "<< /Length ";
        AppendInt(out, static_cast<long long>(data.size()));
        out += extra;
        out += " >>\nstream\n";
        out += data;
        out += "\nendstream\nendobj\n";
    };

    begin(catalog);
    out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin(pageTree);
    out += "<< /Type /Pages /Count ";
    AppendInt(out, static_cast<long long>(Pages_.size()));
    out += " /Kids [";
    for (std::size_t p = 0; p < Pages_.size(); ++p) {
        AppendInt(out, firstPage + 2 * static_cast<long long>(p));
        out += " 0 R ";
    }
    out += "] >>\nendobj\n";
    begin(info);
    out +=
        "<< /Title " + TextString(Setup_.Title) + " /Creator " + TextString(Setup_.Creator) +
        " /Producer " + TextString(QStringLiteral("Velmo-PC")) + " /CreationDate (D:" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() +
        "Z) >>\nendobj\n";
    begin(resources);
    out += "<< /Font <<";
    for (std::size_t i = 0; i < Faces_.size(); ++i) {
        out += " /F";
        AppendInt(out, static_cast<long long>(i) + 1);
        out += ' ';
        AppendInt(out, firstFace + 5 * static_cast<long long>(i));
        out += " 0 R";
    }
    out += " >> >>\nendobj\n";

    for (std::size_t p = 0; p < Pages_.size(); ++p) {
        const int page = firstPage + 2 * static_cast<int>(p);
        begin(page);
        out += "<< /Type /Page /Parent 2 0 R /Resources 4 0 R /MediaBox [0 0 ";
        AppendNumber(out, Setup_.PageWidth, 4);
        out += ' ';
        AppendNumber(out, Setup_.PageHeight, 4);
        out += "] /Contents ";
        AppendInt(out, page + 1);
        out += " 0 R >>\nendobj\n";
        begin(page + 1);
        stream(packed[p], " /Filter /FlateDecode");
        std::string().swap(packed[p]);
    }

    for (std::size_t i = 0; i < Faces_.size(); ++i) {
        TFace& f = Faces_[i];
        const int type0 = firstFace + 5 * static_cast<int>(i), descriptor = type0 + 2;
        const double em = 1000.0 / f.UnitsPerEm;
        const std::string name = SubsetTag(i) + f.PsName;

        begin(type0);
        out += "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
               " /Encoding /Identity-H /DescendantFonts [";
        AppendInt(out, type0 + 1);
        out += " 0 R] /ToUnicode ";
        AppendInt(out, descriptor + 2);
        out += " 0 R >>\nendobj\n";
        // A CFF program that is not CID-keyed takes the CIDs as glyph ids.
        const std::string file = f.FontFile();
        if (file.empty())
            return std::string();
        begin(type0 + 1);
        out += std::string("<< /Type /Font /Subtype /") +
               (f.Cff ? "CIDFontType0" : "CIDFontType2") + " /BaseFont /" + name +
               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
               " /FontDescriptor ";
        AppendInt(out, descriptor);
        out += f.Cff ? " 0 R /DW " : " 0 R /CIDToGIDMap /Identity /DW ";
        AppendNumber(out, f.Width(0), 4);
        out += " /W [";
        // Runs of neighbouring glyph ids share one entry.
        for (unsigned g = 0; g < f.Glyphs;) {
            if (!f.Used[g]) {
                ++g;
                continue;
            }
            AppendInt(out, g);
            out += " [";
            for (; g < f.Glyphs && f.Used[g]; ++g) {
                AppendNumber(out, f.Width(g), 4);
                out += ' ';
            }
            out += "] ";
        }
        out += "] >>\nendobj\n";

        begin(descriptor);
        out += "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
        for (std::size_t at = 36; at <= 42; at += 2) {
            AppendNumber(out, TableI16(View(f.Head), at) * em, 3);
            out += at < 42 ? " " : "";
        }
        const double ascent = TableI16(View(f.Hhea), 4) * em;
        const std::string_view os2 = View(f.Os2);
        const double capHeight =
            os2.size() >= 90 && TableU16(os2, 0) >= 2 ? TableI16(os2, 88) * em : ascent;
        out += "] /ItalicAngle 0 /Ascent ";
        AppendNumber(out, ascent, 3);
        out += " /Descent ";
        AppendNumber(out, TableI16(View(f.Hhea), 6) * em, 3);
        out += " /CapHeight ";
        AppendNumber(out, capHeight, 3);
        out += f.Cff ? " /StemV 80 /FontFile3 " : " /StemV 80 /FontFile2 ";
        AppendInt(out, descriptor + 1);
        out += " 0 R >>\nendobj\n";

        begin(descriptor + 1);
        const std::string packedFile = DeflateStream(file);
        if (packedFile.empty())
            return std::string();
        stream(packedFile, (f.Cff ? std::string(" /Subtype /CIDFontType0C")
                                  : " /Length1 " + std::to_string(file.size())) +
                               " /Filter /FlateDecode");

        // What the glyphs stand for, so that text can be found and copied.
        std::vector<std::uint16_t> unknown;
        for (unsigned g = 1; g < f.Glyphs; ++g)
            if (f.Used[g] && !f.Unicode[g])
                unknown.push_back(static_cast<std::uint16_t>(g));
        if (!unknown.empty() && f.Reverse) {
            const std::vector<char32_t> found = f.Reverse(unknown);
            for (std::size_t k = 0; k < unknown.size() && k < found.size(); ++k)
                f.Unicode[unknown[k]] = found[k];
        }
        std::vector<unsigned> mapped;
        for (unsigned g = 1; g < f.Glyphs; ++g)
            if (f.Used[g] && f.Unicode[g] && f.Unicode[g] <= 0x10FFFF)
                mapped.push_back(g);
        std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 "
                           ">> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        for (std::size_t from = 0; from < mapped.size(); from += 100) {
            const std::size_t to = std::min(mapped.size(), from + 100);
            AppendInt(cmap, static_cast<long long>(to - from));
            cmap += " beginbfchar\n";
            for (std::size_t k = from; k < to; ++k) {
                cmap += '<';
                AppendHex4(cmap, mapped[k]);
                cmap += "> <";
                AppendLettersHex(cmap, f.Unicode[mapped[k]]);
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        begin(descriptor + 2);
        const std::string packedMap = DeflateStream(cmap);
        if (packedMap.empty())
            return std::string();
        stream(packedMap, " /Filter /FlateDecode");
    }

    const std::size_t xref = out.size();
    out += "xref\n0 ";
    AppendInt(out, objects);
    out += "\n0000000000 65535 f \n";
    for (int o = 1; o < objects; ++o) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[o]);
        out += line;
    }
    out += "trailer\n<< /Size ";
    AppendInt(out, objects);
    out += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
    AppendInt(out, static_cast<long long>(xref));
    out += "\n%%EOF\n";
    return out;
}
