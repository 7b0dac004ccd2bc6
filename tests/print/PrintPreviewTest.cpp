/*
 * Checks the print preview against the real print, and how a run stops when the progress object
 * says no. PreviewTable blocks in a modal dialog, so RunPreview queues its callback beforehand and
 * the callback runs inside the dialog's event loop. TStopAt refuses one chosen page in place of a
 * user's Cancel, while the last test drives the real progress window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <vector>

#include "FakeUserPort.h"
#include "TableSupport.h"
#include "TempDir.h"
#include "print/printer/PrintPreview.h"

namespace {

TDocument MakeTable(int fields, int records, int width) {
    TDocument doc = MakePlaceNamedDoc(fields, records, [width](int) { return width; });
    doc.SetDatabaseName("Club");
    return doc;
}

int PdfPageCount(const std::string& pdf) {
    QProcess tool;
    tool.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    EXPECT_TRUE(tool.waitForFinished(30000)) << "pdfinfo (poppler-utils) is needed";
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    // Reached when the tool printed no page line; -1 can never equal a real count.
    return -1;
}

// Runs the preview; what runs while it is shown gets the dialog. A preview
// still open after a while is closed, so that a fault cannot hang the test.
bool RunPreview(const TDocument& doc, QPrinter& printer, TPrintProgress* progress,
                const std::function<void(QPrintPreviewDialog&)>& whileShown) {
    TFakeUserPort port;
    bool seen = false;
    // Set up before the blocking call below; a zero timer fires once an event loop runs, here that
    // of the dialog.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            seen = true;
            whileShown(*dialog);
        }
    });
    bool hung = false;
    // A local timer, so it dies with this function and cannot fire later on locals that are gone.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* dialog = QApplication::activeModalWidget()) {
            hung = true;
            dialog->close();
        }
    });
    guard.start(20000);
    const bool printed = PreviewTable(doc, printer, port, nullptr, progress);
    EXPECT_FALSE(hung) << "the preview did not close";
    EXPECT_EQ(port.BusyDepth, 0);
    return printed;
}

// Stops at a given page and keeps what it was told.
class TStopAt : public TPrintProgress {
public:
    explicit TStopAt(int page) : Stop_(page) {}
    int Pages = -1;
    std::vector<int> Asked;
    bool Finished = false;
    void Start(int pages) override { Pages = pages; }
    bool Next(int page) override {
        // Noted before the answer, so the refused page is in the list too: a Stop_ of 2 leaves 0,
        // 1, 2.
        Asked.push_back(page);
        return page != Stop_;
    }
    void Finish() override { Finished = true; }

private:
    int Stop_;
};

} // namespace

TEST(PrintPreview, ShowsAsManyPagesAsPrintMakes) {
    struct Case {
        int Fields, Records, Width;
        QPageLayout::Orientation Orientation;
    } cases[] = {
        {1, 1, 64, QPageLayout::Portrait},     // one page
        {20, 120, 64, QPageLayout::Portrait},  // bands of rows and groups of columns
        {20, 120, 64, QPageLayout::Landscape}, // fewer groups, more bands
        {3, 10, 1000, QPageLayout::Portrait},  // a column wider than the page
    };
    TTempDir dir;
    int run = 0;
    for (const Case& c : cases) {
        // Shows the index before the increment below: trace 0 goes with print1.pdf.
        SCOPED_TRACE(run);
        const TDocument doc = MakeTable(c.Fields, c.Records, c.Width);
        const std::string pdf = dir.File("print" + std::to_string(++run) + ".pdf");
        auto printer = MakeTablePrinter();
        printer->setOutputFileName(QString::fromStdString(pdf));
        // Preview and print share this printer, so both lay out for the same sheet, orientation
        // and margins.
        printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), c.Orientation,
                                           QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
        int previewed = -1;
        RunPreview(doc, *printer, nullptr, [&](QPrintPreviewDialog& dialog) {
            previewed = dialog.findChild<QPrintPreviewWidget*>()->pageCount();
            // Closes the dialog so that PreviewTable can return; otherwise the guard would end the
            // run as a failure.
            dialog.reject();
        });
        TFakeUserPort port;
        ASSERT_TRUE(PrintTable(doc, printer, port, [](QPrinter&) { return true; }));
        EXPECT_EQ(previewed, PdfPageCount(pdf));
        // Both counts are -1 when nothing was read, and the comparison alone would then pass.
        EXPECT_GE(previewed, 1);
    }
}

TEST(PrintPreview, CancelStopsBetweenPagesAndClosesThePreview) {
    auto printer = MakeTablePrinter();
    TStopAt progress(1);
    // The callback does nothing, so the preview has to close itself after the refusal; otherwise
    // the guard closes it after 20 s and the test fails.
    EXPECT_FALSE(
        RunPreview(MakeTable(20, 120, 64), *printer, &progress, [](QPrintPreviewDialog&) {}));
    EXPECT_EQ(progress.Asked, (std::vector<int>{0, 1}));
    EXPECT_TRUE(progress.Finished);
}

TEST(PrintCancel, StopsBetweenPagesAndLeavesTheFormerFile) {
    TTempDir dir;
    const std::string pdf = dir.File("club.pdf");
    // The order matters, as both runs use one path: with true first, the former file would still
    // be there when the other run expects none.
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        if (existed) {
            // Its scope ends before the print, which closes the file and flushes the text.
            QFile former(QString::fromStdString(pdf));
            ASSERT_TRUE(former.open(QIODevice::WriteOnly));
            former.write("former");
        }
        auto printer = MakeTablePrinter();
        printer->setOutputFileName(QString::fromStdString(pdf));
        TFakeUserPort port;
        TStopAt progress(2);
        EXPECT_FALSE(PrintTable(
            MakeTable(20, 120, 64), printer, port, [](QPrinter&) { return true; }, &progress));
        EXPECT_EQ(progress.Pages, 6);
        EXPECT_EQ(progress.Asked, (std::vector<int>{0, 1, 2}));
        EXPECT_TRUE(port.Boxes.empty()) << port.LastText();
        EXPECT_EQ(port.BusyDepth, 0);
        QFile after(QString::fromStdString(pdf));
        if (existed) {
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), "former");
        } else {
            EXPECT_FALSE(after.exists());
        }
    }
}

TEST(PrintCancel, ProgressWindowComesAfterHalfASecondAndItsCancelStops) {
    QWidget parent;
    TProgressWindow progress(&parent, QStringLiteral("Printing"));
    progress.Start(5);
    EXPECT_TRUE(progress.Next(0));
    EXPECT_FALSE(progress.Window()->isVisible()) << "a short print shows nothing";
    // Keeps the event loop running for 700 ms, past the half second before which the window stays
    // hidden.
    QTest::qWait(700);
    EXPECT_TRUE(progress.Next(1));
    ASSERT_TRUE(progress.Window()->isVisible());
    // Next counts pages from 0 and the label from 1, so Next(1) reads as page 2.
    EXPECT_EQ(progress.Window()->labelText(), QStringLiteral("Printing page 2 of 5..."));
    QPushButton* cancel = progress.Window()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    // The click is passed on through the return value of the following Next call.
    EXPECT_FALSE(progress.Next(2));
    progress.Finish();
    // Finish gives up the window, so a pointer taken from Window() earlier must not be used after
    // it.
    EXPECT_EQ(progress.Window(), nullptr);
}
