#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <cmath>
#include <map>
#include <vector>

#include "FakeUserPort.h"
#include "TempDir.h"
#include "files/AnsiText.h"
#include "print/PagePacker.h"
#include "print/PdfWriter.h"
#include "print/printer/Printer.h"

namespace {

struct TBox {
    QString Text;
    double XMin, YMin, XMax, YMax; // points
};

struct TToolRun {
    QByteArray Out, Err;
};

// A tool that cannot be started or takes over a minute is reported here, but the caller goes on
// with whatever output there is, possibly none.
TToolRun RunTool(const QString& tool, const QStringList& args) {
    QProcess process;
    process.start(tool, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString() << " (poppler-utils)";
    return {process.readAllStandardOutput(), process.readAllStandardError()};
}

// A word as pdftotext writes it into its XHTML.
QString Unescaped(QString text) {
    // The ampersand comes last: "&amp;lt;" must end as "&lt;". Replaced first, it would leave
    // "&lt;" for the other entries to turn into "<".
    const char* const entities[][2] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities)
        text.replace(QLatin1String(entity), QLatin1String(plain));
    return text;
}

// Every page's words with their boxes, in pdftotext's reading order.
std::vector<std::vector<TBox>> Words(const std::string& pdf) {
    const TToolRun run =
        RunTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QString::fromStdString(pdf), QStringLiteral("-")});
    // pdftotext reports damage it finds in a file on its error channel, so even a file whose words
    // can be read fails when there is a complaint.
    EXPECT_TRUE(run.Err.isEmpty()) << pdf << ": " << run.Err.toStdString();
    // One pattern for both kinds of tag keeps them in the order of the file, so each word falls to
    // the page opened before it. A page tag leaves the five captures empty.
    const QRegularExpression item(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<std::vector<TBox>> pages;
    for (auto it = item.globalMatch(QString::fromUtf8(run.Out)); it.hasNext();) {
        const auto m = it.next();
        // Opening a list at the tag rather than at the first word lets a page without words count
        // as well.
        if (m.captured(0).startsWith(QLatin1String("<page")))
            pages.emplace_back();
        else
            pages.back().push_back({Unescaped(m.captured(5)), m.captured(1).toDouble(),
                                    m.captured(2).toDouble(), m.captured(3).toDouble(),
                                    m.captured(4).toDouble()});
    }
    return pages;
}

// Tells which engine wrote a file: "Velmo-PC" for the own writer, a text starting with "Qt" for
// Qt's. Empty if pdfinfo names no producer.
QString Producer(const std::string& pdf) {
    const TToolRun run = RunTool(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    const auto m = QRegularExpression(QStringLiteral("Producer:\\s*(.*)\\n"))
                       .match(QString::fromUtf8(run.Out));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QImage Raster(const std::string& pdf, int page) {
    const QString base = QString::fromStdString(pdf) + QStringLiteral(".p");
    // With -singlefile the picture is named base.png without a page number, so each call for the
    // same PDF overwrites the last picture. That does no harm, as the image is loaded before the
    // function returns.
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
             QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
             QString::fromStdString(pdf), base});
    // If pdftoppm wrote nothing, the image is null; callers check for that before they compare.
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Pixels of two pages of the same size that differ by more than half.
int FarPixels(const QImage& a, const QImage& b) {
    // The loops follow a's size alone, so callers must have compared the sizes first. A grey of
    // 100 against white (255) differs by 155 and counts; 130 against white differs by 125 and does
    // not, which lets softened glyph edges pass.
    int far = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            far += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 128;
    return far;
}

QString LigaturesAsLetters(QString text) {
    // In the order of the code points U+FB00 to U+FB04, because the difference is the index:
    // U+FB03 gives entry 3, "ffi".
    const char* const letters[] = {"ff", "fi", "fl", "ffi", "ffl"};
    for (char16_t c = 0xFB00; c <= 0xFB04; ++c)
        text.replace(QChar(c), QLatin1String(letters[c - 0xFB00]));
    return text;
}

// Builds a document whose texts are bytes of code page 1252. Row 0 holds the field names and
// column 0 the record numbers, hence the one more in both counts.
TDocument MakeTable(const std::vector<std::vector<std::string>>& rows, int fields) {
    TDocument doc;
    doc.SetDatabaseName("M\xFCller & S\xF6hne");
    TCellTable& t = doc.Table;
    t.SetColCount(fields + 1);
    t.SetRowCount(static_cast<int>(rows.size()) + 1);
    t.SetColWidth(0, 34);
    for (int c = 1; c <= fields; ++c) {
        // Widths go round through 80, 96 and 64, so neighbouring columns start at uneven distances
        // and the same text may be cut in one column and whole in another.
        t.SetColWidth(c, 64 + 16 * (c % 3));
        t.SetCell(c, 0, "F" + std::to_string(c));
        for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
            const auto& row = rows[r - 1];
            // A row may have fewer texts than there are fields; they repeat. With five texts,
            // field 6 shows the first again. An empty row would divide by zero.
            t.SetCell(c, r, row[(c - 1) % row.size()]);
        }
    }
    WriteRecordNumbers(t);
    return doc;
}

} // namespace

// Our writer gives the pages Qt's engine gives: the same words where it put
// them, and the same pictures but for the edges of glyphs (Qt re-encodes
// the outlines it embeds; ours are the font's own).
TEST(OwnPdf, PagesMatchQtsEngine) {
    // Pairs such as "AV" and "To" are kerned, "ffi" and "fj" may form ligatures, and bytes 0x80 to
    // 0x9F are where code page 1252 departs from Latin-1, as 0x80 for the euro sign. A literal is
    // split after \x80 because the digits of "100" would otherwise be read into the escape.
    const std::vector<std::vector<std::string>> kerned = {
        {"AVATAR WAVE", "To Ty Yo", "office affiliate", "fjord fl\xE6sk", "Tafel W\xE4sche"},
        {"\x9C"
         "uvre \x80"
         "100 \xB1\xBD",
         "soft\xADhyphen",
         "\x8A"
         "koda \x8E"
         "i\x9Ekov",
         "\x89 \x86 \x87 \x95 \x85", "a long text that never fits in its column at all"},
        {"M\xFCller", "\xC5\xC9\xCE\xD5\xDC \xE7\xF1", "(x) [y] {z} <w>", "", " lead"}};
    std::vector<std::vector<std::string>> many;
    // With 25 fields and 130 records the table breaks both across and down, so the page order of
    // both engines is compared too.
    for (int r = 1; r <= 130; ++r)
        many.push_back({"r" + std::to_string(r) + "c", "x\xE9y" + std::to_string(r * 7)});
    const struct {
        const char* Name;
        TDocument Doc;
    } cases[] = {{"kerning, ligatures, code page 1252", MakeTable(kerned, 7)},
                 {"pages in bands and groups", MakeTable(many, 25)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string own = dir.File("own.pdf"), qt = dir.File("qt.pdf");
        TFakeUserPort port;
        ASSERT_TRUE(PrintTableToPdf(c.Doc, own, port, TPdfEngine::Own));
        ASSERT_TRUE(PrintTableToPdf(c.Doc, qt, port, TPdfEngine::Qt));
        EXPECT_TRUE(port.Boxes.empty());
        // Without this, a fallback to Qt's engine would compare Qt's file with itself and pass.
        EXPECT_EQ(Producer(own), QStringLiteral("Velmo-PC"));

        // Closer than the 64th of a device pixel both engines place glyphs on.
        constexpr double kSame = 0.0003; // points
        // For the right edge alone, which rests on the widths written in the file and not on where
        // a glyph was placed.
        constexpr double kWidths = 0.008;
        const auto ownPages = Words(own), qtPages = Words(qt);
        // Page and word counts must agree before one index is used for both files; otherwise a
        // missing word would shift all later comparisons.
        ASSERT_EQ(ownPages.size(), qtPages.size());
        for (std::size_t p = 0; p < ownPages.size(); ++p) {
            ASSERT_EQ(ownPages[p].size(), qtPages[p].size()) << "page " << p + 1;
            for (std::size_t w = 0; w < ownPages[p].size(); ++w) {
                const TBox &a = ownPages[p][w], &b = qtPages[p][w];
                // Qt's engine gives a ligature glyph its own character; ours
                // the letters it stands for.
                ASSERT_EQ(a.Text, LigaturesAsLetters(b.Text)) << "page " << p + 1 << ", word " << w;
                EXPECT_NEAR(a.XMin, b.XMin, kSame) << a.Text.toStdString();
                EXPECT_NEAR(a.YMin, b.YMin, kSame) << a.Text.toStdString();
                // A word ends where its last glyph's width in the file says:
                // ours is the advance as drawn, Qt's engine's the font's own
                // in whole thousandths of the em (at most 0.007 pt apart here).
                EXPECT_NEAR(a.XMax, b.XMax, kWidths) << a.Text.toStdString();
                EXPECT_NEAR(a.YMax, b.YMax, kSame) << a.Text.toStdString();
            }
        }
        // Words were compared on every page; the pictures, which cost two runs of pdftoppm a page,
        // cover the first three at most.
        for (int p = 1; p <= static_cast<int>(ownPages.size()) && p <= 3; ++p) {
            const QImage a = Raster(own, p), b = Raster(qt, p);
            ASSERT_FALSE(a.isNull());
            // This also catches a missing second picture, since a null image has size 0 by 0.
            ASSERT_EQ(a.size(), b.size());
            EXPECT_LE(FarPixels(a, b), 10) << "page " << p;
        }
    }
}

// A control character in a text is drawn by Qt's engine, which alone knows
// how it shows; the whole file is then Qt's.
TEST(OwnPdf, TextsWithControlCharactersGoToQtsEngine) {
    TTempDir dir;
    const std::string pdf = dir.File("control.pdf");
    TFakeUserPort port;
    const std::vector<std::string> row = {"plain", "a\x01z"};
    // No engine is named here, so the choice is left to PrintTableToPdf. One cell out of two is
    // enough to move the whole file to Qt's engine.
    ASSERT_TRUE(PrintTableToPdf(MakeTable({row}, 2), pdf, port));
    EXPECT_TRUE(Producer(pdf).startsWith(QLatin1String("Qt"))) << Producer(pdf).toStdString();
    const auto pages = Words(pdf);
    ASSERT_EQ(pages.size(), 1u);
    // The harmless cell must still be there, which rules out a file that has the right producer
    // but lost its text.
    bool plain = false;
    for (const TBox& w : pages[0])
        plain = plain || w.Text == QLatin1String("plain");
    EXPECT_TRUE(plain);
}

// What a reader finds on each page is what the cells say, as cut: a
// ligature glyph gives its letters, not a character of its own.
TEST(OwnPdf, EveryPrintedTextIsFoundAsWritten) {
    // The words hold "ff", "fi", "fl", "ffi" and "ffl" at the start, middle and end. "\xDF" stands
    // in a literal of its own because the "ff" after it are hex digits and would be taken into the
    // escape.
    const std::vector<std::vector<std::string>> rows = {
        {"office", "affiliate", "fluffy", "waffle", "baffled"},
        {"offline shuffle", "fjord fl\xE6sk",
         "\x9C"
         "uvre",
         "AVATAR To", "an officer's affidavit, far too long for its column"},
        {"efficient", "staff",
         "Gie\xDF"
         "ffizienz",
         "(x) [y]", "M\xFCller"}};
    const TDocument doc = MakeTable(rows, 9);
    TTempDir dir;
    const std::string pdf = dir.File("search.pdf");
    TFakeUserPort port;
    ASSERT_TRUE(PrintTableToPdf(doc, pdf, port));
    // Qt's engine gives ligatures as characters of their own, so the checks below mean something
    // only for a file of the own writer.
    ASSERT_EQ(Producer(pdf), QStringLiteral("Velmo-PC"));

    // The pages as the print lays them out, for the same device.
    QPdfWriter device(QString::fromStdString(dir.File("layout.pdf")));
    // A4 less 5 mm on each side leaves 200 by 287 mm. Paper, margins and resolution must match the
    // real print: texts are cut by their measured width, and another width would cut them
    // elsewhere.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    device.setResolution(MakeTablePrinter()->resolution());
    const TPrinterFonts fonts(device);
    // These texts are already cut, so the expectation includes each "~" and leaves out whatever
    // did not fit.
    const auto pages =
        LayoutPrintPages(doc.Table, doc.DatabaseName(), fonts,
                         PrintAreaFromMillimetres(device.widthMM(), device.heightMM()));
    const auto found = Words(pdf);
    ASSERT_EQ(found.size(), pages.size());
    bool ligatures = false, cut = false;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        QStringList expected, got;
        for (const TPrintText& t : pages[p].Texts) {
            // pdftotext gives single words, so a printed text is broken at its spaces; empty parts
            // from double or leading spaces have no counterpart there.
            expected += FromAnsi(t.Text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // back() needs a text that is not empty, so the rows above hold no empty cell.
            cut = cut || t.Text.back() == '~';
        }
        for (const TBox& w : found[p])
            got += w.Text;
        // Reading order need not be the order of layout, so both lists are sorted. Repeats stay
        // in: a word printed twice must be found twice.
        expected.sort();
        got.sort();
        EXPECT_EQ(got, expected) << "page " << p + 1;
        for (const QString& w : got)
            for (const QChar c : w)
                ligatures = ligatures || (c >= QChar(0xFB00) && c <= QChar(0xFB06));
    }
    // Code page 1252 has no ligature characters, so one found here can only come from the PDF.
    EXPECT_FALSE(ligatures);
    EXPECT_TRUE(cut) << "the test wants a text that is cut";
}

namespace {
using TTables = std::map<std::string, std::string>;

TTables SansTables() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    const QRawFont raw = QRawFont::fromFont(font);
    TTables tables;
    // Tags are four bytes long, so "cvt " keeps its space. A table the face lacks is stored as an
    // empty string, the same answer AddFace gets for an erased one.
    for (const char* tag :
         {"head", "hhea", "maxp", "hmtx", "glyf", "loca", "OS/2", "name", "cvt ", "fpgm", "prep"}) {
        const QByteArray t = raw.fontTable(tag);
        tables[tag] = std::string(t.constData(), static_cast<std::size_t>(t.size()));
    }
    return tables;
}

// The start of a CFF table: header, a name index of "A", and a top
// dictionary index whose dictionary begins with the operator given.
std::string CffStart(const std::string& dict) {
    // Offsets in a CFF index count from 1, so the one written before the dictionary is its size
    // plus 1: five bytes give 6. It is a single byte, which limits the dictionary to 254 bytes.
    return std::string("\x01\x00\x04\x01", 4) + std::string("\x00\x01\x01\x01\x02", 5) + "A" +
           std::string("\x00\x01\x01\x01", 4) + static_cast<char>(1 + dict.size()) + dict;
}
// Registry, ordering, supplement (12 30) first: CID-keyed.
const std::string CidKeyedCff = CffStart("\x8B\x8B\x8B\x0C\x1E");
// A version string (operator 0) first, then the same.
const std::string NameKeyedCff = CffStart("\x8B\x00\x8B\x8B\x8B\x0C\x1E");

// The glyphs of text in raw's face, one for each character, set side by side
// from (100, 1500) on.
std::vector<TPdfWriter::TGlyph> GlyphsOf(const QRawFont& raw, const QString& text) {
    // Glyph i is paired with text[i], so the text must hold only characters of one UTF-16 unit; a
    // surrogate pair would shift all that follow.
    const QList<quint32> ids = raw.glyphIndexesForString(text);
    // Advances are in pixels of raw's current size. Set the pixel size before calling, and give
    // AddText the same size, or the glyphs overlap or drift apart.
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(ids);
    std::vector<TPdfWriter::TGlyph> glyphs;
    double x = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        glyphs.push_back({static_cast<std::uint16_t>(ids[i]), 100 + x, 1500, text[i].unicode()});
        x += advances[i].x();
    }
    return glyphs;
}

int AddFace(TPdfWriter& pdf, const TTables& tables) {
    return pdf.AddFace("face", [&](const char* tag) {
        const auto t = tables.find(tag);
        return t == tables.end() ? QByteArray() : QByteArray::fromStdString(t->second);
    });
}
} // namespace

TEST(OwnPdf, FacesItCannotEmbedAreRefused) {
    const TTables sans = SansTables();
    ASSERT_FALSE(sans.at("glyf").empty()) << "the test wants a TrueType sans-serif face";
    // Each case changes a copy, so sans stays whole for the next one.
    auto with = [&](auto change) {
        TTables t = sans;
        change(t);
        return t;
    };
    auto fsType = [](TTables& t, unsigned bits) {
        // The embedding rights are a big-endian 16-bit field at offset 8 of OS/2: 0x0200 is
        // written as 02 00. The table must be present, as its bytes are overwritten in place.
        t["OS/2"][8] = static_cast<char>(bits >> 8);
        t["OS/2"][9] = static_cast<char>(bits & 0xFF);
    };
    // The damaged tables each lack something the embedding needs. A head of 40 bytes ends before
    // offset 50, where the format of loca is given; halving glyf leaves loca pointing past its
    // end; nine bytes of CFF stop just before the name "A".
    const struct {
        const char* Name;
        TTables Tables;
        bool Embeds;
    } cases[] = {
        {"the face as it is", sans, true},
        {"no OS/2 table", with([](TTables& t) { t.erase("OS/2"); }), true},
        {"licence: preview and print", with([&](TTables& t) { fsType(t, 0x0004); }), true},
        {"licence: restricted", with([&](TTables& t) { fsType(t, 0x0002); }), false},
        {"licence: bitmaps only", with([&](TTables& t) { fsType(t, 0x0200); }), false},
        {"no outlines (a bitmap face)", with([](TTables& t) { t.erase("glyf"); }), false},
        {"CFF outlines", with([](TTables& t) { t.erase("glyf"), t["CFF "] = NameKeyedCff; }), true},
        {"CID-keyed CFF outlines",
         with([](TTables& t) { t.erase("glyf"), t["CFF "] = CidKeyedCff; }), false},
        {"CFF outlines cut short",
         with([](TTables& t) { t.erase("glyf"), t["CFF "] = CidKeyedCff.substr(0, 9); }), false},
        {"a variable face", with([](TTables& t) { t["fvar"] = std::string(16, '\1'); }), false},
        {"no glyph locations", with([](TTables& t) { t.erase("loca"); }), false},
        {"glyph locations cut short", with([](TTables& t) { t["loca"].resize(8); }), false},
        {"glyph locations past the outlines",
         with([](TTables& t) { t["glyf"].resize(t["glyf"].size() / 2); }), false},
        {"head cut short", with([](TTables& t) { t["head"].resize(40); }), false},
    };
    for (const auto& c : cases) {
        // A new writer for each case keeps a face accepted or refused earlier from affecting the
        // next. The numbers are the sheet in points (A4), the origin of the print area in points,
        // and the dots per inch.
        TPdfWriter pdf({595, 842, 14, 14, 1200, QString(), QString()});
        EXPECT_EQ(AddFace(pdf, c.Tables) >= 0, c.Embeds) << c.Name;
    }
}

// Only the outlines of the glyphs drawn go into the file (that a glyph made
// of others brings them along shows in the pictures compared above).
TEST(OwnPdf, EmbedsOnlyTheGlyphsUsed) {
    const TTables sans = SansTables();
    ASSERT_FALSE(sans.at("glyf").empty());
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    QRawFont raw = QRawFont::fromFont(font);
    // At 1200 dots per inch this makes the letters one inch, or 72 points, in size.
    raw.setPixelSize(1200);
    TTempDir dir;
    TPdfWriter pdf({595, 842, 14, 14, 1200, QStringLiteral("T"), QStringLiteral("C")});
    const int face = AddFace(pdf, sans);
    ASSERT_GE(face, 0);
    const QString text = QStringLiteral("Abc \u00c5\u00e9");
    const std::vector<TPdfWriter::TGlyph> glyphs = GlyphsOf(raw, text);
    pdf.NewPage();
    pdf.AddText(face, 1200, glyphs);
    const std::string bytes = pdf.Finish();
    // A file that carried the whole outline table as it stands would be at least four times too
    // large.
    EXPECT_LT(bytes.size(), sans.at("glyf").size() / 4);
    const std::string path = dir.File("letters.pdf");
    WriteFileBytes(path, bytes);
    const auto pages = Words(path);
    ASSERT_EQ(pages.size(), 1u);
    // The space has only an advance and no ink, yet the gap it leaves is enough for pdftotext to
    // see two words.
    ASSERT_EQ(pages[0].size(), 2u);
    EXPECT_EQ(pages[0][0].Text, QStringLiteral("Abc"));
    EXPECT_EQ(pages[0][1].Text, QStringLiteral("\u00c5\u00e9"));
}

// A font file of the tables given, as fonts are installed: the table
// directory in the order of the tags, each table on four bytes.
std::string FontFileOf(const TTables& tables) {
    const auto u16 = [](std::string& out, unsigned v) {
        out += static_cast<char>(v >> 8 & 0xFF);
        out += static_cast<char>(v & 0xFF);
    };
    const auto u32 = [&](std::string& out, std::uint32_t v) {
        u16(out, v >> 16);
        u16(out, v & 0xFFFF);
    };
    std::string file;
    u32(file, 0x00010000);
    u16(file, static_cast<unsigned>(tables.size()));
    u16(file, 0), u16(file, 0), u16(file, 0); // search hints, which readers need not take
    std::string data;
    std::size_t at = 12 + 16 * tables.size();
    for (const auto& [tag, table] : tables) { // a std::map: in the order of the tags
        file += tag;
        u32(file, 0); // checksum, unchecked
        u32(file, static_cast<std::uint32_t>(at + data.size()));
        u32(file, static_cast<std::uint32_t>(table.size()));
        data += table;
        data.resize((data.size() + 3) / 4 * 4, '\0');
    }
    return file + data;
}

// A face read in place from its font file embeds what its tables read one
// by one do, though the file holds more: the other tables stay out, and so
// do the glyphs that its substitutions (ligatures) would reach from those
// drawn. A file that is not the face, or none, is not taken.
TEST(OwnPdf, AFaceReadFromItsFileEmbedsWhatItsTablesDo) {
    const TTables sans = SansTables();
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(300);
    TTables whole = sans;
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "cmap", "post", "kern", "MATH"})
        if (const QByteArray t = raw.fontTable(tag); !t.isEmpty())
            whole[tag] = t.toStdString();
    ASSERT_TRUE(whole.count("GSUB")) << "the test wants a face with substitutions";
    TTempDir dir;
    const std::string path = dir.File("sans.ttf");
    WriteFileBytes(path, FontFileOf(whole));
    const std::string head = sans.at("head");
    std::string otherHead = head;
    otherHead[4] = static_cast<char>(otherHead[4] ^ 1); // another revision of the face

    // The letters of the ligatures "fi" and "fl", drawn apart.
    const std::vector<TPdfWriter::TGlyph> glyphs = GlyphsOf(raw, QStringLiteral("f i l"));
    const auto pdfOf = [&](const auto& add) {
        TPdfWriter pdf({595, 842, 14, 14, 1200, QStringLiteral("T"), QStringLiteral("C")});
        const int face = add(pdf);
        if (face < 0)
            return std::string();
        pdf.NewPage();
        pdf.AddText(face, raw.pixelSize(), glyphs);
        static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:\\d+Z\\)"));
        return QString::fromLatin1(pdf.Finish()).remove(date).toStdString();
    };
    const std::string fromTables = pdfOf([&](TPdfWriter& pdf) { return AddFace(pdf, sans); });
    ASSERT_NE(fromTables, "");
    EXPECT_EQ(pdfOf([&](TPdfWriter& pdf) {
                  return pdf.AddFaceOfFile("face", path, 0, head).value_or(-2);
              }),
              fromTables);

    const struct {
        const char* Name;
        std::string Path;
        unsigned Index;
        std::string Head;
    } refused[] = {
        {"another face's head", path, 0, otherHead},
        {"a face past the file's", path, 1, head},
        {"no such file", dir.File("none.ttf"), 0, head},
        {"not a font file", dir.File("sans.ttf.txt"), 0, head},
        {"a table directory cut short", dir.File("short.ttf"), 0, head},
    };
    WriteFileBytes(dir.File("sans.ttf.txt"), "text, not a font");
    WriteFileBytes(dir.File("short.ttf"), FontFileOf(whole).substr(0, 12 + 16 * 3));
    for (const auto& c : refused) {
        TPdfWriter pdf({595, 842, 14, 14, 1200, QString(), QString()});
        EXPECT_FALSE(pdf.AddFaceOfFile("face", c.Path, c.Index, c.Head)) << c.Name;
    }
}

// Glyph ids go into the pages as bytes: those that would end a string or
// that a reader changes (a carriage return) are escaped.
TEST(OwnPdf, GlyphIdsThatLookLikeStringSyntaxStayTheirGlyphs) {
    const TTables sans = SansTables();
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(300);
    // Characters whose glyph ids are the bytes that need care, as the low
    // byte and then as the high one.
    const auto fits = [](quint32 id, quint32 wanted) { return id == wanted; };
    // As the high byte: glyph 0x2841, for example, matches 0x28, whatever its low byte is.
    const auto high = [](quint32 id, quint32 wanted) { return id >> 8 == wanted; };
    const struct {
        quint32 Wanted;
        bool (*Fits)(quint32, quint32);
    } wanted[] = {{0x0D, fits}, {0x28, fits}, {0x29, fits}, {0x5C, fits}, {0x0A, fits},
                  {0x0D, high}, {0x28, high}, {0x29, high}, {0x5C, high}};
    QString text;
    for (const auto& w : wanted) {
        // Goes up to the surrogates and takes the first match. Spaces would split the word
        // expected below, and combining marks could merge with their neighbours when the text is
        // read back.
        for (char16_t c = 0x21; c < 0xD800; ++c) {
            const QList<quint32> ids = raw.glyphIndexesForString(QString(QChar(c)));
            if (ids.size() == 1 && w.Fits(ids[0], w.Wanted) && QChar(c).isPrint() &&
                !QChar(c).isSpace() && !QChar(c).isMark()) {
                text += QChar(c);
                break;
            }
        }
    }
    // Each wanted byte adds one character at most. Five of the nine are low bytes, so six found
    // means at least one high byte is tested as well.
    ASSERT_GE(text.size(), 6) << "the face lacks glyph ids wanted";
    // An ordinary letter at each end: a string that ended too early would lose the last "x".
    text = QStringLiteral("x") + text + QStringLiteral("x");
    const std::vector<TPdfWriter::TGlyph> glyphs = GlyphsOf(raw, text);
    TPdfWriter pdf({595, 842, 14, 14, 1200, QString(), QString()});
    const int face = AddFace(pdf, sans);
    ASSERT_GE(face, 0);
    pdf.NewPage();
    pdf.AddText(face, raw.pixelSize(), glyphs);
    TTempDir dir;
    const std::string path = dir.File("bytes.pdf");
    WriteFileBytes(path, pdf.Finish());
    const auto pages = Words(path);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 1u);
    EXPECT_EQ(pages[0][0].Text, text);
}

namespace {
// The text Ghostscript finds: a second reader, which takes a line end inside
// a string as the language says (as a line feed), where poppler keeps it.
QString GhostscriptText(const std::string& pdf) {
    const TToolRun run =
        RunTool(QStringLiteral("gs"),
                {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                 QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=txtwrite"),
                 QStringLiteral("-sOutputFile=-"), QString::fromStdString(pdf)});
    return QString::fromUtf8(run.Out).trimmed();
}

// Every object of the file as qpdf reads it, streams decoded.
QJsonObject PdfObjects(const std::string& pdf) {
    const TToolRun run =
        RunTool(QStringLiteral("qpdf"),
                {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"),
                 QStringLiteral("--json-stream-data=inline"),
                 QStringLiteral("--decode-level=generalized"), QString::fromStdString(pdf)});
    return QJsonDocument::fromJson(run.Out).object()["qpdf"].toArray()[1].toObject();
}

QJsonObject DictOf(const QJsonObject& object) {
    return object.contains("stream") ? object["stream"].toObject()["dict"].toObject()
                                     : object["value"].toObject();
}

QByteArray DataOf(const QJsonObject& object) {
    return QByteArray::fromBase64(object["stream"].toObject()["data"].toString().toLatin1());
}

QJsonObject Referred(const QJsonObject& objects, const QJsonValue& reference) {
    return objects["obj:" + reference.toString()].toObject();
}
} // namespace

// A glyph id holding a line-end byte stays that glyph for a reader that
// reads string syntax to the letter.
TEST(OwnPdf, GlyphIdsReadTheSameInASecondReader) {
    const TTables sans = SansTables();
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(300);
    QString text = QStringLiteral("x");
    for (char16_t c = 0x21; c < 0xD800 && text.size() < 4; ++c) {
        const QList<quint32> ids = raw.glyphIndexesForString(QString(QChar(c)));
        if (ids.size() == 1 && (ids[0] == 0x0D || ids[0] == 0x0A || ids[0] >> 8 == 0x0D) &&
            QChar(c).isPrint() && !QChar(c).isSpace() && !QChar(c).isMark())
            text += QChar(c);
    }
    ASSERT_GE(text.size(), 3) << "the face lacks glyph ids of a line-end byte";
    text += QStringLiteral("x");
    const std::vector<TPdfWriter::TGlyph> glyphs = GlyphsOf(raw, text);
    TPdfWriter pdf({595, 842, 14, 14, 1200, QString(), QString()});
    const int face = AddFace(pdf, sans);
    ASSERT_GE(face, 0);
    pdf.NewPage();
    pdf.AddText(face, raw.pixelSize(), glyphs);
    TTempDir dir;
    const std::string path = dir.File("line-ends.pdf");
    WriteFileBytes(path, pdf.Finish());
    EXPECT_EQ(GhostscriptText(path), text);
}

// What a strict reader checks of the objects: the file is sound, each page
// has its content, a face's box has four numbers, /Length1 is the length of
// the face unpacked, and no block of the text map holds more than 100
// entries.
TEST(OwnPdf, ObjectsAreWellFormedForASecondReader) {
    const TTables sans = SansTables();
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(300);
    QString text; // more characters than one block of the map holds
    for (char16_t c = 0x21; c < 0x7F; ++c)
        text += QChar(c);
    for (char16_t c = 0xC0; c <= 0xFF; ++c)
        text += QChar(c);
    TPdfWriter pdf({595, 842, 14, 14, 1200, QString(), QString()});
    const int face = AddFace(pdf, sans);
    ASSERT_GE(face, 0);
    constexpr int kPages = 3;
    for (int page = 0; page < kPages; ++page) {
        pdf.NewPage();
        pdf.AddText(face, raw.pixelSize(), GlyphsOf(raw, text.mid(page * 50, 60)));
    }
    TTempDir dir;
    const std::string path = dir.File("objects.pdf");
    WriteFileBytes(path, pdf.Finish());

    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), QString::fromStdString(path)});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

    const QJsonObject objects = PdfObjects(path);
    ASSERT_FALSE(objects.isEmpty());
    int pages = 0, descriptors = 0, faces = 0, maps = 0;
    long long mapped = 0;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject object = it.value().toObject();
        const QJsonObject dict = DictOf(object);
        SCOPED_TRACE(it.key().toStdString());
        if (dict["/Type"] == QStringLiteral("/Page")) {
            ++pages;
            EXPECT_FALSE(DataOf(Referred(objects, dict["/Contents"])).trimmed().isEmpty());
        }
        if (dict["/Type"] == QStringLiteral("/FontDescriptor")) {
            ++descriptors;
            const QJsonArray box = dict["/FontBBox"].toArray();
            EXPECT_EQ(box.size(), 4);
            for (const QJsonValue& v : box)
                EXPECT_TRUE(v.isDouble());
            const QJsonObject file = Referred(objects, dict["/FontFile2"]);
            ASSERT_TRUE(file.contains("stream"));
            ++faces;
            EXPECT_EQ(DictOf(file)["/Length1"].toInteger(), DataOf(file).size());
        }
        if (dict.contains("/ToUnicode")) {
            ++maps;
            const QString cmap = QString::fromLatin1(DataOf(Referred(objects, dict["/ToUnicode"])));
            const QRegularExpression block(
                QStringLiteral("(\\d+) beginbfchar\\n((?:<[0-9A-F]+> <[0-9A-F]+>\\n)*)endbfchar"));
            int blocks = 0;
            for (auto b = block.globalMatch(cmap); b.hasNext();) {
                const auto m = b.next();
                const int said = m.captured(1).toInt();
                const int entries = static_cast<int>(m.captured(2).count(QLatin1Char('\n')));
                EXPECT_EQ(said, entries);
                EXPECT_LE(entries, 100);
                mapped += entries;
                ++blocks;
            }
            EXPECT_EQ(cmap.count(QStringLiteral("beginbfchar")), blocks) << "a block not read";
        }
    }
    EXPECT_EQ(pages, kPages);
    EXPECT_EQ(descriptors, 1);
    EXPECT_EQ(faces, 1);
    EXPECT_EQ(maps, 1);
    EXPECT_GE(mapped, text.size());
}

// A page stream that cannot be packed gives no file, never one with a page
// that lost its content: one page, packed by the writer's own thread, or
// several, packed beside it.
TEST(OwnPdf, AStreamThatCannotBePackedGivesNoFile) {
    const TTables sans = SansTables();
    QRawFont raw = QRawFont::fromFont(QFont(QStringLiteral("Sans Serif")));
    raw.setPixelSize(300);
    for (const int pages : {1, 3}) {
        TPdfWriter pdf({595, 842, 14, 14, 1200, QString(), QString()});
        const int face = AddFace(pdf, sans);
        ASSERT_GE(face, 0);
        TPagePacker::SetFailForTesting(true);
        for (int page = 0; page < pages; ++page) {
            pdf.NewPage();
            pdf.AddText(face, raw.pixelSize(), GlyphsOf(raw, QStringLiteral("page")));
        }
        const std::string bytes = pdf.Finish();
        TPagePacker::SetFailForTesting(false);
        EXPECT_EQ(bytes, "") << pages << " pages";
    }
}

// A face of CFF outlines that is not CID-keyed goes in as its CFF table:
// it draws what Qt's engine draws, and its text can be found.
TEST(OwnPdf, EmbedsFacesOfCffOutlines) {
    const QString text = QStringLiteral("Office Wave 1/2 \u00c5ngstr\u00f6m");
    // Any installed face of CFF outlines that has the letters.
    QRawFont raw;
    for (const QString& family : QFontDatabase::families()) {
        const QRawFont candidate = QRawFont::fromFont(QFont(family));
        bool letters = !candidate.fontTable("CFF ").isEmpty();
        for (const QChar c : text)
            letters = letters && candidate.supportsCharacter(c);
        if (letters) {
            raw = candidate;
            break;
        }
    }
    if (!raw.isValid())
        GTEST_SKIP() << "no face of CFF outlines installed (fonts-urw-base35)";
    raw.setPixelSize(400);
    TTempDir dir;
    const std::string own = dir.File("own.pdf"), qt = dir.File("qt.pdf");
    QPdfWriter device(QString::fromStdString(qt));
    device.setResolution(1200);
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    const QRectF sheet = device.pageLayout().fullRectPoints();
    const QPointF origin = QPointF(device.pageLayout().paintRectPixels(1200).topLeft()) * 0.06;
    TPdfWriter pdf(
        {sheet.width(), sheet.height(), origin.x(), origin.y(), 1200, QString(), QString()});
    const int face = pdf.AddFace("cff", [&](const char* tag) { return raw.fontTable(tag); });
    ASSERT_GE(face, 0);

    const QList<quint32> ids = raw.glyphIndexesForString(text);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(ids);
    std::vector<TPdfWriter::TGlyph> glyphs;
    QList<QPointF> at;
    double x = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        glyphs.push_back({static_cast<std::uint16_t>(ids[i]), 300 + x, 1500, text[i].unicode()});
        at.push_back(QPointF(x, 0));
        x += advances[i].x();
    }
    pdf.NewPage();
    pdf.AddText(face, raw.pixelSize(), glyphs);
    const std::string bytes = pdf.Finish();
    EXPECT_NE(bytes.find("/FontFile3"), std::string::npos);
    EXPECT_NE(bytes.find("/Subtype /CIDFontType0C"), std::string::npos);
    WriteFileBytes(own, bytes);
    {
        QPainter painter(&device);
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(ids);
        run.setPositions(at);
        painter.drawGlyphRun(QPointF(300, 1500), run);
    }
    const auto pages = Words(own);
    ASSERT_EQ(pages.size(), 1u);
    QStringList words;
    for (const TBox& w : pages[0])
        words += w.Text;
    EXPECT_EQ(words.join(QLatin1Char(' ')), text);
    const QImage a = Raster(own, 1), b = Raster(qt, 1);
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_LE(FarPixels(a, b), 10);
    EXPECT_GT(FarPixels(a, QImage(a.size(), a.format())), 1000) << "the glyphs are drawn";
}
