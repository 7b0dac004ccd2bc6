/*
 * Tests the two information windows: the read-me text and the about box. The read-me checks cover
 * its wording, including the licence, its layout without wrapping, and its behaviour as one
 * non-modal window that can be shown repeatedly. The about checks cover the version text filled in
 * on showing and the placement of pictures and labels. Layout is measured only after the window is
 * exposed, because sizes and scroll bars are not settled before that.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include "dialogs/AboutDialog.h"
#include "dialogs/DialogMetrics.h"
#include "dialogs/ReadMeWindow.h"

namespace {
// Turns each run of white space into one space and trims the ends, so that texts broken into lines
// differently compare equal: "a\n  b " becomes "a b".
QString Words(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}
} // namespace

TEST(ReadMeWindow, ReadMeTextHasTheTopicsInOrderAndOurLicence) {
    TReadMeWindow help;
    const QString text = help.Memo1->toPlainText();
    const char* topics[] = {"Version 1.05",
                            "Overview",
                            "Support and Suggestions",
                            "Installation",
                            "Creating a New Database",
                            "Opening an Existing Database",
                            "Importing a Text File",
                            "Saving a Database",
                            "Exporting a Database",
                            "Installing a Database on the Handheld",
                            "Editing the Database Information",
                            "Undo, Redo and Ranges",
                            "Terms of Use"};
    // Starting at -1 makes the first search begin at position 0. Each later search begins just
    // past the previous hit, so a topic that is missing or out of order gives -1 and fails the
    // comparison.
    qsizetype at = -1;
    for (const char* topic : topics) {
        const qsizetype next = text.indexOf(QLatin1String(topic), at + 1);
        EXPECT_GT(next, at) << topic;
        at = next;
    }
    EXPECT_TRUE(text.contains(QLatin1String("example.org")));

    QFile licence(QDir::cleanPath(QStringLiteral(VELMO_TEST_DATA "/../../LICENSE")));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Words(text).contains(Words(QString::fromUtf8(licence.readAll()))))
        << "the terms of use are the LICENSE, word for word";
}

TEST(ReadMeWindow, IsAPlainReadOnlyWindowWhoseLinesAllShow) {
    TReadMeWindow help;
    EXPECT_EQ(help.windowTitle(), "Read Me");
    EXPECT_TRUE(help.isWindow());
    EXPECT_EQ(help.windowModality(), Qt::NonModal);
    EXPECT_TRUE(help.Memo1->isReadOnly());
    EXPECT_EQ(help.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(help.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(help.StatusBar1->currentMessage().isEmpty());

    help.ShowReadMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    EXPECT_TRUE(help.Memo1->verticalScrollBar()->isVisible());
    // Nothing wraps and there is no sideways scrolling: every line must fit.
    const QFontMetrics metrics(help.Memo1->font());
    // The document keeps a margin inside the viewport on both sides, so twice that margin is not
    // available to text.
    const int room =
        help.Memo1->viewport()->width() - 2 * int(help.Memo1->document()->documentMargin());
    for (const QString& line : help.Memo1->toPlainText().split(QLatin1Char('\n')))
        EXPECT_LE(metrics.horizontalAdvance(line), room) << line.toStdString();
}

TEST(ReadMeWindow, ShowingAgainBringsTheSameWindowForward) {
    QWidget main;
    main.show();
    TReadMeWindow help(&main);
    help.ShowReadMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    // A scroll position other than the top serves as a marker: a newly made window would not have
    // it.
    help.Memo1->verticalScrollBar()->setValue(5);
    // Puts the other window in front, so the next call has to bring the read-me forward and not
    // merely leave it visible.
    main.activateWindow();
    help.ShowReadMe();
    EXPECT_TRUE(help.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&help));
    EXPECT_EQ(help.Memo1->verticalScrollBar()->value(), 5) << "the same window, not a new one";
    EXPECT_TRUE(main.isEnabled()) << "not modal";
    // Closing must only hide the window, as the same object is shown again right after.
    help.close();
    help.ShowReadMe();
    EXPECT_TRUE(help.isVisible());
}

TEST(AboutDialog, ShowsTheVersionAndClosesWithOk) {
    TAboutDialog about;
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_TRUE(about.isModal());
    // Before the first showing the label holds a placeholder; the real version text replaces it
    // when the dialog opens.
    EXPECT_EQ(about.Label6->text(), "version");
    // open() returns at once, unlike exec(), so the test can go on to click the button itself.
    about.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.Label6->text(), "Version 1.05");
    QTest::mouseClick(about.B_OK, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST(AboutDialog, PicturesAndLabelsSitTidily) {
    TAboutDialog about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.size(), QSize(DialogScaled(352, 96), DialogScaled(160, 96)));
    EXPECT_EQ(MakeTitlePicture().size(), QSize(211, 35));
    EXPECT_EQ(MakeLogoPicture().size(), QSize(107, 80));
    // The picture fills the panel exactly up to the inside of its frame.
    EXPECT_EQ(about.Image2->geometry(), about.Panel3->contentsRect());
    EXPECT_EQ(about.Image1->geometry(), about.Panel1->contentsRect());
    EXPECT_TRUE(about.Label4->font().bold());
    EXPECT_TRUE(about.Label1->font().bold());
    EXPECT_TRUE(about.Label4->text().endsWith(QLatin1String("example.org")));
    EXPECT_TRUE(about.Label1->text().contains(QLatin1String("@")));

    // Each label shows its whole text inside the window and touches no
    // other control.
    const QList<QWidget*> controls = {about.Panel3, about.Panel1, about.Panel2, about.B_OK,
                                      about.Label6, about.Label5, about.Label2, about.Label4,
                                      about.Label3, about.Label1};
    for (QLabel* label :
         {about.Label6, about.Label5, about.Label2, about.Label4, about.Label3, about.Label1}) {
        const QString name = label->objectName();
        // A label narrower than its size hint would cut off its text, for instance with a wider
        // font.
        EXPECT_GE(label->width(), label->sizeHint().width()) << name.toStdString();
        EXPECT_TRUE(about.rect().contains(label->geometry())) << name.toStdString();
        for (QWidget* other : controls) {
            // A label always overlaps itself, so it is left out of its own comparison.
            if (other != label) {
                EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                    << name.toStdString() << " and " << other->objectName().toStdString();
            }
        }
    }
}
