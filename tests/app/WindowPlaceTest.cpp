#include <QFileInfo>
#include <QScreen>
#include <QStatusBar>

#include "MainWindowFixture.h"
#include "widgets/ElidedLabel.h"

// --- The file panel of the status bar ---------------------------------------

TEST_F(MainWindowTest, TheFilePanelKeepsTheEndOfTheNameAndTheMarkInSight) {
    const std::string deep = "/home/ann/Documents/Palm/Backups/2024/Handheld/data/demo.pdb";
    const std::string longName =
        "/home/ann/Documents/Palm/Backups/2024/Handheld/data/A rather long name.pdb";
    const struct {
        std::string FileName;
        bool Modified;
        bool Elided; // at the window's first size
    } cases[] = {
        {deep, true, true},
        {deep, false, true},
        {"/d/demo.pdb", true, false},
        {longName, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FileName);
        OpenTable(2, 2);
        Doc.SetFileName(c.FileName);
        Doc.SetModified(c.Modified);
        Window->RefreshStatus();
        QApplication::processEvents();
        auto* panel = qobject_cast<TElidedLabel*>(StatusPanel(2));
        ASSERT_NE(panel, nullptr);
        const QString full = QString::fromStdString(c.FileName) + (c.Modified ? "  +" : " ");
        EXPECT_EQ(panel->text(), full) << "the text itself stays whole";
        EXPECT_EQ(panel->toolTip(), full);
        ASSERT_TRUE(panel->isVisible());
        const QString shown = panel->ShownText();
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width());
        EXPECT_EQ(shown != full, c.Elided) << shown.toStdString();
        // Both ends of the text are drawn, the file name and the mark whole:
        // only the folders give way.
        const QString name = QFileInfo(QString::fromStdString(c.FileName)).fileName();
        EXPECT_TRUE(shown.endsWith("/" + name + (c.Modified ? "  +" : " "))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(c.Elided ? "/home" : "/d/")) << shown.toStdString();
    }
    // Wide enough, the whole text shows; the panel never widens the window.
    Window->resize(1200, Window->height());
    QApplication::processEvents();
    auto* panel = qobject_cast<TElidedLabel*>(StatusPanel(2));
    OpenTable(2, 2);
    Doc.SetFileName(deep);
    Window->RefreshStatus();
    QApplication::processEvents();
    EXPECT_EQ(panel->ShownText(), panel->text());
    EXPECT_EQ(panel->minimumSizeHint().width(), 0);

    // Too narrow for the name itself: the folders go, the name is cut in its
    // middle, the mark still at the end.
    Doc.SetFileName(longName);
    Doc.SetModified(true);
    Window->RefreshStatus();
    panel->setFixedWidth(panel->fontMetrics().horizontalAdvance("A rather long") + panel->width() -
                         panel->contentsRect().width());
    QApplication::processEvents();
    const QString narrow = panel->ShownText();
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(narrow), panel->contentsRect().width());
    EXPECT_TRUE(narrow.startsWith("A r") && narrow.endsWith("  +")) << narrow.toStdString();
    EXPECT_FALSE(narrow.contains("rather long name")) << narrow.toStdString();
}

// --- Size and place kept between runs ----------------------------------------

TEST_F(MainWindowTest, TheWindowOpensWhereAndAsLargeAsItWasLeft) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    MakeWindow();
    const QSize first = Window->size();
    const std::string onScreen = "Width=500\nHeight=350\n";
    const QPoint kCorner(-1, -1);
    const struct {
        const char* What;
        std::string Section; // "" writes no [Window] section
        bool Placed;         // else centred
        QSize Size;          // empty: the first size
        QPoint Pos;          // where it is placed; kCorner: its frame in the corner
    } cases[] = {
        {"no section", "", false, {}, {}},
        {"on the screen", "Left=30\nTop=40\n" + onScreen, true, {500, 350}, {30, 40}},
        {"off every screen", "Left=9000\nTop=-9000\n" + onScreen, false, {500, 350}, {}},
        {"a sliver on the screen",
         "Left=" + std::to_string(screen.right() - 10) + "\nTop=40\n" + onScreen,
         false,
         {500, 350},
         {}},
        // Partly off the screen: moved until it lies on it whole.
        {"title bar above the screen",
         "Left=30\nTop=-300\n" + onScreen,
         true,
         {500, 350},
         {30, screen.top()}},
        {"100 pixels showing on the left",
         "Left=-400\nTop=40\n" + onScreen,
         true,
         {500, 350},
         {screen.left(), 40}},
        {"below and right of the screen",
         "Left=" + std::to_string(screen.right() - 100) +
             "\nTop=" + std::to_string(screen.bottom() - 100) + "\n" + onScreen,
         true,
         {500, 350},
         kCorner},
        {"not numbers", "Left=left\nTop=40\nWidth=500\nHeight=350\n", false, {}, {}},
        {"a key missing", "Left=30\nTop=40\nWidth=500\n", false, {}, {}},
        {"no size", "Left=30\nTop=40\nWidth=0\nHeight=350\n", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFileBytes(IniPath(), c.Section.empty() ? "[Files]\n" : "[Window]\n" + c.Section);
        MakeWindow();
        EXPECT_EQ(Window->size(), c.Size.isEmpty() ? first : c.Size);
        if (c.Placed) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(Window->frameGeometry()); }));
            if (c.Pos == kCorner)
                EXPECT_EQ(Window->frameGeometry().bottomRight(), screen.bottomRight());
            else
                EXPECT_EQ(Window->pos(), c.Pos);
        } else {
            // Centred as the window always opens: made before it is shown, it
            // knows no frame yet.
            EXPECT_EQ(Window->pos(),
                      screen.topLeft() + QPoint((screen.width() - Window->width()) / 2,
                                                (screen.height() - Window->height()) / 2));
        }
    }

    // Stored on a larger screen: it shrinks to this screen's free area and
    // lies on it whole, where it was placed or centred.
    for (const char* where : {"Left=30\nTop=40\n", "Left=9000\nTop=40\n"}) {
        SCOPED_TRACE(where);
        WriteFileBytes(IniPath(), std::string("[Window]\n") + where + "Width=3000\nHeight=2500\n");
        MakeWindow();
        // Its frame on the screen, too, once the frame is known; all but
        // the frame is window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(Window->frameGeometry()); }))
            << Window->frameGeometry().x() << "," << Window->frameGeometry().y();
        const QSize frame = Window->frameGeometry().size() - Window->size();
        EXPECT_EQ(Window->size(), screen.size() - frame);
    }

    // Moved and widened, then closed: the next start opens it there.
    MakeWindow();
    Window->resize(640, 300);
    Window->move(70, 50);
    QApplication::processEvents();
    const QRect left(Window->pos(), Window->size());
    ASSERT_TRUE(Window->close());
    EXPECT_NE(ReadFileBytes(IniPath()).find("[Files]\nFile1=\n"), std::string::npos)
        << "written with the recent files";
    MakeWindow();
    EXPECT_EQ(QRect(Window->pos(), Window->size()), left);
}
