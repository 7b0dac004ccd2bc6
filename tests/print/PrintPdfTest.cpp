/*
 * Prints a table to PDF, reads the file back with pdftotext and checks which words land on which
 * page and where. The tests share one example table; its printed words come back as millimetre
 * positions per page and are compared with offsets from the margin. The other tests take
 * PrintTable through a refused and a failing run, with a callback in place of the print dialog and
 * a fake port that records message boxes and busy calls.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <vector>

#include "FakeUserPort.h"
#include "TempDir.h"
#include "print/printer/Printer.h"

namespace {

struct TWord {
    double X, Y, Right; // millimetres from the top left of the sheet
    QString Text;
};
using TPdfPages = std::vector<std::vector<TWord>>;

// The words of every page with their boxes, as pdftotext sees them.
TPdfPages ReadPdfWords(const std::string& pdf) {
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-bbox"), QString::fromStdString(pdf), QStringLiteral("-")});
    // EXPECT and not ASSERT, because ASSERT cannot stand in a function that returns a value. After
    // a failure the parse goes on with whatever output there is.
    EXPECT_TRUE(tool.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    // The two alternatives match in document order, so each word belongs to the page tag last
    // seen.
    const QRegularExpression item(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"[\\d.]+\">([^<]*)</word>"));
    // pdftotext gives points, 72 to the inch: an xMin of 72 becomes 25.4 mm.
    const double mm = 25.4 / 72.0;
    TPdfPages pages;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.emplace_back();
            continue;
        }
        QString text = m.captured(4);
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        pages.back().push_back({m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                                m.captured(3).toDouble() * mm, text});
    }
    return pages;
}

// Gives the first word whose whole text matches, or null. The pointer leads into the passed vector
// and is valid only as long as that is unchanged.
const TWord* Find(const std::vector<TWord>& words, const QString& text) {
    for (const TWord& w : words)
        if (w.Text == text)
            return &w;
    return nullptr;
}

// The worked example of a full A4 sheet: 20 fields of 64 pixels, 120 records.
TDocument MakeExample() {
    TDocument doc;
    doc.SetDatabaseName("Members");
    TCellTable& t = doc.Table;
    // Column 0 holds the record numbers and row 0 the field names, hence one more of each.
    t.SetColCount(21);
    t.SetRowCount(121);
    t.SetColWidth(0, 34);
    for (int c = 1; c <= 20; ++c) {
        t.SetColWidth(c, 64);
        t.SetCell(c, 0, "F" + std::to_string(c));
        for (int r = 1; r <= 120; ++r)
            t.SetCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
    }
    WriteRecordNumbers(t);
    t.SetCell(3, 1, "abcdefghijklmnopqrstuvwxyz");
    // A hex escape takes in every hex digit that follows; the l ends it here.
    t.SetCell(4, 1, "M\xFCller"); // code page 1252
    return doc;
}

constexpr double kTolerance = 0.3; // mm
constexpr double kMargin = 5.0;    // mm, left and top

// Takes offsets from the margin, not the sheet edge: 20.0 is expected at 25.0 mm. The ASSERT
// leaves the calling function before a null w_ is read, so the macro fits only functions returning
// void.
#define EXPECT_AT(words, text, xMm, yMm)                                                           \
    do {                                                                                           \
        const TWord* w_ = Find(words, QStringLiteral(text));                                       \
        ASSERT_NE(w_, nullptr) << text;                                                            \
        EXPECT_NEAR(w_->X, kMargin + (xMm), kTolerance) << text;                                   \
        EXPECT_NEAR(w_->Y, kMargin + (yMm), kTolerance) << text;                                   \
    } while (0)

} // namespace

TEST(PrintPdf, WorkedExampleLandsInOneFileWithTextsInPlace) {
    TTempDir dir;
    const std::string pdf = dir.File("members.pdf");
    TFakeUserPort port;
    ASSERT_TRUE(PrintTableToPdf(MakeExample(), pdf, port));
    EXPECT_TRUE(port.Boxes.empty());
    EXPECT_EQ(port.BusyCalls, 1);
    EXPECT_EQ(port.BusyDepth, 0);

    const TPdfPages pages = ReadPdfWords(pdf);
    // A page holds 51 records, so 120 make three bands (51, 51, 18); it holds 11 fields, so 20
    // make two groups: 3 * 2 = 6.
    ASSERT_EQ(pages.size(), 6u) << "all six pages in the one file";
    const auto& first = pages[0];
    EXPECT_AT(first, "Members", 20.0, 5.0);
    EXPECT_AT(first, "Page", 150.0, 5.0);
    ASSERT_NE(Find(first, "1.1"), nullptr);
    EXPECT_GT(Find(first, "1.1")->X, Find(first, "Page")->Right);
    EXPECT_NEAR(Find(first, "1.1")->Y, kMargin + 5.0, kTolerance);
    EXPECT_AT(first, "F1", 32.0, 15.0);
    EXPECT_AT(first, "F2", 46.2, 15.0);
    EXPECT_AT(first, "F11", 174.0, 15.0);
    EXPECT_EQ(Find(first, "F12"), nullptr);
    EXPECT_AT(first, "0001", 20.0, 20.0);
    EXPECT_AT(first, "c1r1", 32.0, 20.0);
    EXPECT_AT(first, "M\u00fcller", 32.0 + 3 * 14.2, 20.0);
    EXPECT_AT(first, "0002", 20.0, 25.0);
    // Rows step 5 mm: record 51 lies 50 rows below the first, 20.0 + 50 * 5 = 270.0.
    EXPECT_AT(first, "0051", 20.0, 270.0);
    EXPECT_AT(first, "c11r51", 174.0, 270.0);
    EXPECT_EQ(Find(first, "0052"), nullptr);
    EXPECT_EQ(Find(first, "Velmo-PC"), nullptr);

    // The long cell is cut, ends in "~" and keeps 2 mm free in its column.
    const TWord* cut = nullptr;
    for (const TWord& w : first)
        if (w.Text.startsWith(QLatin1String("abc")))
            cut = &w;
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->Text.endsWith(QLatin1Char('~'))) << cut->Text.toStdString();
    // All 26 letters plus the tilde would be 27, so at least one letter must have gone.
    EXPECT_LT(cut->Text.size(), 27);
    EXPECT_NEAR(cut->X, kMargin + 32.0 + 2 * 14.2, kTolerance);
    EXPECT_LE(cut->Right, kMargin + 32.0 + 3 * 14.2 - 2.0 + kTolerance);

    EXPECT_AT(pages[1], "Page", 150.0, 5.0);
    // Page order runs through the column groups of a band before it goes down to the next band.
    EXPECT_AT(pages[1], "F12", 32.0, 15.0);
    EXPECT_EQ(Find(pages[4], "Velmo-PC"), nullptr);
    // The last band starts at record 103, so 0120 is its 18th row: 20.0 + 17 * 5 = 105.0. The
    // number column is repeated for the second column group.
    EXPECT_AT(pages[5], "0120", 20.0, 105.0);
    EXPECT_AT(pages[5], "Velmo-PC", 20.0, 115.0);
}

TEST(PrintPdf, CancelledDialogPrintsNothing) {
    TTempDir dir;
    auto printer = MakeTablePrinter();
    printer->setOutputFileName(QString::fromStdString(dir.File("none.pdf")));
    TFakeUserPort port;
    EXPECT_FALSE(PrintTable(MakeExample(), printer, port, [](QPrinter&) { return false; }));
    // A refusal must come before the busy state begins and before the output file is created.
    EXPECT_EQ(port.BusyCalls, 0);
    EXPECT_TRUE(port.Boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.File("none.pdf"))));
}

TEST(PrintPdf, PrinterFailureEndsTheCommandWithItsTextAndThePrinterStaysUsable) {
    TTempDir dir;
    const std::string bad = dir.File("missing/folder/x.pdf");
    auto printer = MakeTablePrinter();
    printer->setOutputFileName(QString::fromStdString(bad));
    TFakeUserPort port;
    EXPECT_FALSE(PrintTable(MakeExample(), printer, port, [](QPrinter&) { return true; }));
    ASSERT_EQ(port.Boxes.size(), 1u);
    EXPECT_EQ(port.Boxes[0].Caption, "Velmo-PC");
    EXPECT_EQ(port.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(port.Boxes[0].Buttons, TMsgButtons::Ok);
    EXPECT_NE(port.Boxes[0].Text.find("x.pdf"), std::string::npos) << port.Boxes[0].Text;
    EXPECT_NE(port.Boxes[0].Text.find("No such file or directory"), std::string::npos)
        << port.Boxes[0].Text;
    EXPECT_EQ(port.BusyDepth, 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(bad)));

    // The next run, with a better choice, prints.
    const std::string good = dir.File("x.pdf");
    // The callback runs before printing starts, so its name replaces the bad one still set in the
    // printer.
    EXPECT_TRUE(PrintTable(MakeExample(), printer, port, [&](QPrinter& p) {
        p.setOutputFileName(QString::fromStdString(good));
        return true;
    }));
    // Still the one box from the failed run; the second run added none.
    EXPECT_EQ(port.Boxes.size(), 1u);
    EXPECT_EQ(ReadPdfWords(good).size(), 6u);
}
