/*
 * Triggers the window's Print, Read Me and About commands and checks what the user would get.
 * Printing is sent to a PDF through the State->ChoosePrinter callback and read back as text with
 * the external pdftotext tool. Read Me is an ordinary window that stays open beside the main one,
 * while About is modal and has to be worked from a callback set up before it opens.
 */
#include <QAction>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>

#include "MainWindowFixture.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/ReadMeWindow.h"

class PrintHelpCommandsTest : public MainWindowTest {};

namespace {
QString PdfText(const std::string& pdf) {
    // The last argument "-" sends the text to standard output, where it is read back. If the tool
    // is not installed the wait fails and the text is empty.
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
    EXPECT_TRUE(tool.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
    return QString::fromUtf8(tool.readAllStandardOutput());
}
} // namespace

// Both Print commands go through the window's one printer; the chooser
// stands in for the print dialog and sends it into a PDF file.
TEST_F(PrintHelpCommandsTest, PrintWritesTheTableThroughTheWindowsPrinter) {
    OpenTable(2, 3, "Club");
    // The last cell of the table, field 2 of record 3, so finding it with "Field2" and "0003"
    // shows that the page reaches the table's far corner.
    Doc.Table.SetCell(2, 3, "Zoe");
    Doc.SetModified(true);
    struct Case {
        QAction* Command;
        bool Choose;
    } cases[] = {{Action("Print1"), false}, {Action("B_Print"), true}, {Action("Print1"), true}};
    int run = 0;
    for (const Case& c : cases) {
        // A new name for each run, page1.pdf to page3.pdf, so a file found can only come from that
        // run.
        const std::string pdf = Dir.File("page" + std::to_string(++run) + ".pdf");
        // Stays null if the command never asks for a printer, which the address check below then
        // reports.
        QPrinter* given = nullptr;
        // Set anew for each run because it refers to that run's variables. The PDF output is set
        // even when the answer is false, so printing after a refusal would leave a file to be
        // found.
        State->ChoosePrinter = [&](QPrinter& p) {
            given = &p;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QString::fromStdString(pdf));
            return c.Choose;
        };
        c.Command->trigger();
        EXPECT_EQ(given, &*State->Printer);
        if (!c.Choose) {
            EXPECT_FALSE(std::filesystem::exists(pdf));
            continue;
        }
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains("Club")) << text.toStdString();
        EXPECT_TRUE(text.contains("Page 1.1"));
        EXPECT_TRUE(text.contains("Field2"));
        EXPECT_TRUE(text.contains("0003"));
        EXPECT_TRUE(text.contains("Zoe"));
        EXPECT_TRUE(text.contains("Velmo-PC"));
    }
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    // Printing neither saves the table nor clears its modified mark.
    EXPECT_TRUE(Doc.Modified());
    EXPECT_EQ(Port.BusyDepth, 0);
}

TEST_F(PrintHelpCommandsTest, ReadMeIsBroughtForwardOnTheSecondF1) {
    TReadMeWindow* help = Find<TReadMeWindow>();
    // The main window counts as active while a window of its own is; ask
    // which window has the focus itself.
    auto activeIs = [](QWidget* w) {
        // The window system activates windows in its own time, so this polls for up to two seconds
        // instead of asking once.
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000);
    };
    ASSERT_FALSE(help->isVisible());
    QTest::keyClick(Window.get(), Qt::Key_F1); // no table open: Help works all the same
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_TRUE(activeIs(help));
    EXPECT_FALSE(help->isModal());

    // The first round repeats F1 and the second uses the menu action, both with the help window
    // already open behind the main one.
    for (int i = 0; i < 2; ++i) {
        Window->activateWindow();
        ASSERT_TRUE(activeIs(Window.get()));
        const QPoint place = help->pos();
        if (i == 0)
            QTest::keyClick(Window.get(), Qt::Key_F1);
        else
            Action("B_Readme")->trigger();
        EXPECT_TRUE(activeIs(help)) << i;
        EXPECT_EQ(help->pos(), place); // the same window, where it was
    }
    help->close();
}

TEST_F(PrintHelpCommandsTest, AboutShowsTheVersionModally) {
    QString version;
    bool modal = false;
    // Has to be set before the trigger, which does not return until the modal dialog closes; the
    // click on B_OK ends it.
    WhenModal([&](QWidget* w) {
        auto* about = ModalAs<TAboutDialog>(w);
        if (!about)
            return;
        // True only if the modal dialog is the very one the window owns; it stays false if the
        // callback never sees an About dialog.
        modal = about == Find<TAboutDialog>();
        version = about->Label6->text();
        about->B_OK->click();
    });
    Action("About1")->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(version, "Version 1.05");
    EXPECT_FALSE(Find<TAboutDialog>()->isVisible());
}
