/*
 * Checks the grid from the user's side with simulated keys, mouse drags, clipboard contents and
 * pixels of a window grab. Typing goes through the cell editor into the table at once, so the
 * tests read the table while the editor is still open. Text is Unicode in the view and one byte
 * per character of code page 1252 in the table, which is why the expected values differ between
 * the two. The last tests move, resize or change parts on one side, view or table, and expect the
 * other to follow.
 */
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>

#include "MainWindowFixture.h"
#include "files/AnsiText.h"
#include "widgets/Beep.h"

TEST_F(MainWindowTest, TypingEditsTheCellAtOnceAndSetsModified) {
    OpenTable(3, 3);
    SetCurrent(2, 2);
    Type("Hello");
    ASSERT_NE(Grid().Editor(), nullptr);
    EXPECT_EQ(Cell(2, 2), "Hello"); // before the editor is closed
    EXPECT_TRUE(Doc.Modified());
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Cell(2, 2), "Hell");
    Type(QString::fromUtf8("ä€")); // code page 1252 holds both
    EXPECT_EQ(Cell(2, 2), "Hell\xE4\x80");
    Key(Qt::Key_Tab); // on to the next cell
    EXPECT_EQ(Doc.Table.Col(), 3);
    EXPECT_EQ(Grid().currentIndex().column(), 2);
    Key(Qt::Key_Backtab);
    EXPECT_EQ(Doc.Table.Col(), 2);
    EXPECT_EQ(Grid().model()->index(1, 1).data().toString(), QString::fromUtf8("Hellä€"));
}

TEST_F(MainWindowTest, KeysThatChangeNothingStillSetModified) {
    OpenTable(3, 3);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        // Reset for each key, or Tab would seem to set the mark that Return left.
        Doc.SetModified(false);
        Key(key);
        EXPECT_TRUE(Doc.Modified()) << key;
    }
    Doc.SetModified(false);
    Key(Qt::Key_Down); // no character: nothing
    EXPECT_FALSE(Doc.Modified());
    Key(Qt::Key_Escape); // nor Escape, which takes typing back
    EXPECT_FALSE(Doc.Modified());
}

// Escape in the cell's editor puts back the text the cell had when the
// editor opened, with the change mark as it was and no step to undo.
TEST_F(MainWindowTest, EscapeTakesTheTypingBack) {
    const struct {
        const char* What;
        // Both values occur, so Escape has to restore the old mark and not merely clear it.
        bool ModifiedBefore;
        std::function<void()> Keys;
    } cases[] = {
        {"typed over", false, [this] { Type("abc"); }},
        {"F2, typed at the end", false, [this] { Key(Qt::Key_F2), Type("xy"), Key(Qt::Key_Left); }},
        {"Enter, all erased", true,
         [this] {
             // Return opens the editor with the text kept, so three Backspaces empty the cell that
             // held "Ann".
             Key(Qt::Key_Return);
             for (int i = 0; i < 3; ++i)
                 Key(Qt::Key_Backspace);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        OpenTable(3, 3);
        Doc.Table.SetCell(2, 2, "Ann");
        SetCurrent(2, 2);
        Window->Tick(); // the cell written above is a step of its own
        const std::string undoBefore = Action("Undo1")->text().toStdString();
        Doc.SetModified(c.ModifiedBefore);
        c.Keys();
        ASSERT_NE(Grid().Editor(), nullptr);
        EXPECT_NE(Cell(2, 2), "Ann") << "the cell follows the typing";
        Key(Qt::Key_Escape);
        EXPECT_EQ(Grid().Editor(), nullptr);
        EXPECT_EQ(Cell(2, 2), "Ann");
        EXPECT_EQ(Grid().model()->index(1, 1).data().toString(), "Ann");
        EXPECT_EQ(Doc.Modified(), c.ModifiedBefore);
        // A tick is what turns a change into an undo step, so one has to run before the comparison
        // means anything.
        Window->Tick();
        EXPECT_EQ(Action("Undo1")->text().toStdString(), undoBefore) << "no step of its own";
        // Typing again afterwards is kept as ever.
        Type("q");
        Key(Qt::Key_Return);
        EXPECT_EQ(Cell(2, 2), "q");
        EXPECT_TRUE(Doc.Modified());
    }
}

TEST_F(MainWindowTest, A199CharacterCellRefusesLettersButNotBackspace) {
    OpenTable(2, 2);
    Doc.Table.SetCell(1, 1, std::string(199, 'a'));
    Key(Qt::Key_F2); // edit, text kept, the cursor at its end
    ASSERT_NE(Grid().Editor(), nullptr);
    // BeepCount is a running total, so the test compares with its value before the key.
    const int beeps = BeepCount();
    Type("b");
    // The 200th character is refused with one beep, and the refusal leaves the change mark alone.
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(Cell(1, 1), std::string(199, 'a'));
    EXPECT_FALSE(Doc.Modified());
    // A cell at the limit can still be shortened, here from 199 to 198, which makes room for "c"
    // and then none for "d".
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Cell(1, 1), std::string(198, 'a'));
    EXPECT_TRUE(Doc.Modified());
    Type("c"); // 198 again: room for one
    EXPECT_EQ(Cell(1, 1), std::string(198, 'a') + "c");
    Type("d");
    EXPECT_EQ(BeepCount(), beeps + 2);
}

TEST_F(MainWindowTest, ACharacterCodePage1252CannotHoldIsRefused) {
    OpenTable(2, 2);
    const int beeps = BeepCount();
    Type(QString::fromUtf8("Ω"));
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(Cell(1, 1), "");
    EXPECT_FALSE(Doc.Modified());
}

TEST_F(MainWindowTest, PastingIntoTheEditorIsNotHeldToTheLimitAndShowsTheQuestionMarks) {
    // The text has 253 characters, past the 199 that hold for typing. Ω and Ж are not in code page
    // 1252 and turn into question marks, while € is in it as byte 80 and stays.
    OpenTable(2, 2);
    QGuiApplication::clipboard()->setText(QString(250, QLatin1Char('x')) +
                                          QString::fromUtf8("Ω€Ж"));
    Key(Qt::Key_F2);
    const int beeps = BeepCount();
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 1), std::string(250, 'x') + "?\x80?");
    ASSERT_NE(Grid().Editor(), nullptr);
    // The editor takes over the replaced text too, so what the user sees is what the table holds.
    EXPECT_EQ(Grid().Editor()->text(), QString(250, QLatin1Char('x')) + QString::fromUtf8("?€?"));
    EXPECT_EQ(BeepCount(), beeps + 1) << "one beep for the paste";
    EXPECT_TRUE(Doc.Modified());
}

TEST_F(MainWindowTest, ClipboardCommandsMoveOneCellsText) {
    OpenTable(2, 2);
    Doc.Table.SetCell(1, 1, "caf\xE9");
    Window->CopyCell();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("café"));
    EXPECT_FALSE(Doc.Modified());

    SetCurrent(2, 2);
    Window->PasteCell();
    EXPECT_EQ(Cell(2, 2), "caf\xE9");
    EXPECT_TRUE(Doc.Modified());
    EXPECT_EQ(Grid().model()->index(1, 1).data().toString(), QString::fromUtf8("café"));

    // PasteCell is not held to the typing limit either: all 250 letters arrive, and ☺ becomes a
    // question mark.
    QGuiApplication::clipboard()->setText(QString(250, QLatin1Char('y')) + QString::fromUtf8("☺"));
    Window->PasteCell();
    EXPECT_EQ(Cell(2, 2), std::string(250, 'y') + "?");

    Doc.SetModified(false);
    Window->CutCell();
    EXPECT_EQ(Cell(2, 2), "");
    EXPECT_TRUE(Doc.Modified());
    SetCurrent(1, 2);
    Window->CutCell(); // an empty cell: an empty text, and Paste stays available
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    Window->EditMenuShowing();
    EXPECT_TRUE(Action("Paste1")->isEnabled());
    EXPECT_TRUE(Action("B_Paste1")->isEnabled());
}

TEST_F(MainWindowTest, APictureOnTheClipboardDisablesPasteButNotThePopUpItem) {
    OpenTable(2, 2);
    Doc.Table.SetCell(1, 1, "keep?");
    // An image alone gives the clipboard no text, so Paste has nothing to put into the cell.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(picture);
    Window->EditMenuShowing();
    EXPECT_FALSE(Action("Paste1")->isEnabled());
    EXPECT_FALSE(Action("B_Paste1")->isEnabled());
    QTest::keyClick(Window.get(), Qt::Key_F10); // refreshes first, then finds Paste off
    EXPECT_EQ(Cell(1, 1), "keep?");
    EXPECT_FALSE(Doc.Modified());

    Action("Paste2")->trigger(); // the pop-up item works and empties the cell
    EXPECT_EQ(Cell(1, 1), "");
    EXPECT_TRUE(Doc.Modified());

    QGuiApplication::clipboard()->setText(QStringLiteral("back"));
    QTest::keyClick(Window.get(), Qt::Key_F10); // enabled again by the refresh before it
    EXPECT_EQ(Cell(1, 1), "back");
    EXPECT_TRUE(Action("B_Paste1")->isEnabled());
}

TEST_F(MainWindowTest, TheViewsCurrentCellIsTheTables) {
    OpenTable(4, 30);
    // The index takes row then column, both from 0, so the click lands on field 4, record 3.
    const QRect cell = Grid().visualRect(Grid().model()->index(2, 3));
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(Doc.Table.Col(), 4);
    EXPECT_EQ(Doc.Table.Row(), 3);
    QTest::mouseClick(Grid().viewport(), Qt::RightButton, Qt::NoModifier,
                      Grid().visualRect(Grid().model()->index(0, 0)).center());
    EXPECT_EQ(Doc.Table.Col(), 4); // a right click leaves the current cell

    // From field 4, record 3 the two keys stretch the selection to field 3, record 2. The table's
    // current cell moves with the free end of the range.
    Key(Qt::Key_Up, Qt::ShiftModifier);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Grid().selectionModel()->selectedIndexes().size(), 4); // a 2 by 2 range
    EXPECT_EQ(Doc.Table.Col(), 3);
    EXPECT_EQ(Doc.Table.Row(), 2);

    SetCurrent(1, 30); // from a command
    EXPECT_EQ(Grid().currentIndex(), Grid().model()->index(29, 0));
    // Setting the current cell from the table's side drops the range and selects that one cell.
    EXPECT_EQ(Grid().selectionModel()->selectedIndexes().size(), 1);
}

TEST_F(MainWindowTest, TheCurrentRowAndColumnHeadersAreDrawnBlue) {
    OpenTable(3, 5);
    SetCurrent(2, 3);
    Window->RefreshStatus();
    QApplication::processEvents();
    const QImage shot = Window->grab().toImage();
    // Reads a colour from the grab of the whole window, so a point given in a part's own
    // coordinates is first mapped to the window's.
    auto at = [&](QWidget* w, QPoint p) { return shot.pixelColor(w->mapTo(Window.get(), p)); };
    QHeaderView* top = Grid().horizontalHeader();
    QHeaderView* left = Grid().verticalHeader();
    const QColor blue(0x00, 0x70, 0xC0);
    auto topAt = [&](int section) {
        return at(
            top->viewport(),
            QPoint(top->sectionViewportPosition(section) + top->sectionSize(section) - 4, 10));
    };
    auto leftAt = [&](int section) {
        return at(left->viewport(), QPoint(30, left->sectionViewportPosition(section) + 16));
    };
    EXPECT_EQ(topAt(1), blue);
    EXPECT_NE(topAt(0), blue);
    EXPECT_EQ(leftAt(2), blue);
    EXPECT_NE(leftAt(0), blue);
}

TEST_F(MainWindowTest, OutsideTheCellsTheGridShowsTheWindowColourOfItsPalette) {
    OpenTable(2, 2); // far smaller than the window
    Window->resize(700, 500);
    QHeaderView* top = Grid().horizontalHeader();
    QHeaderView* left = Grid().verticalHeader();
    const int right = top->sectionViewportPosition(1) + top->sectionSize(1); // after field 2
    const int bottom = left->sectionViewportPosition(1) + left->sectionSize(1);
    // Right of the last field name, below the last record number, and the
    // cells' area beyond both.
    const struct {
        const char* Where;
        QWidget* Part;
        QPoint At;
    } places[] = {
        {"header row", top->viewport(), {right + 40, top->height() / 2}},
        {"record-number column", left->viewport(), {left->width() / 2, bottom + 40}},
        {"right of the cells", Grid().viewport(), {right + 40, 10}},
        {"below the cells", Grid().viewport(), {10, bottom + 40}},
    };
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    // Each role gets a colour of its own, so a part painted with Base (30, 30, 30) or Button (50,
    // 50, 50) instead of Window (40, 44, 48) fails.
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Button, QColor(50, 50, 50));
    dark.setColor(QPalette::Window, QColor(40, 44, 48));
    dark.setColor(QPalette::HighlightedText, QColor(200, 210, 220));
    for (const QPalette& palette : {light, dark}) {
        QApplication::setPalette(palette);
        QApplication::processEvents();
        const QImage shot = Window->grab().toImage();
        for (const auto& p : places) {
            // A point outside its part would read the colour of some other widget, so the test
            // stops there instead.
            ASSERT_TRUE(p.Part->rect().contains(p.At)) << p.Where;
            EXPECT_EQ(shot.pixelColor(p.Part->mapTo(Window.get(), p.At)),
                      palette.color(QPalette::Window))
                << p.Where;
        }
    }
    // The palette belongs to the whole application and would otherwise carry over into later
    // tests.
    QApplication::setPalette(light);
}

TEST_F(MainWindowTest, ARecordDraggedElsewhereIsRenumbered) {
    OpenTable(2, 5);
    for (int r = 1; r <= 5; ++r)
        Doc.Table.SetCell(1, r, "rec" + std::to_string(r));
    // Record 5 dragged by its number onto the place of record 2.
    QHeaderView* left = Grid().verticalHeader();
    // A point 10 pixels below the top of a section. The drag ends 8 pixels higher than that, so 2
    // pixels into section 1.
    auto middle = [&](int section) {
        return QPoint(left->width() / 2, left->sectionViewportPosition(section) + 10);
    };
    QTest::mousePress(left->viewport(), Qt::LeftButton, Qt::NoModifier, middle(4));
    // The mouse moves up in steps of 4 pixels instead of one jump, so that the header sees a drag
    // in progress.
    for (int y = middle(4).y(); y >= middle(1).y() - 8; y -= 4)
        QTest::mouseMove(left->viewport(), QPoint(middle(4).x(), y));
    QTest::mouseRelease(left->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(middle(4).x(), middle(1).y() - 8));
    std::vector<std::string> numbers, data;
    for (int r = 1; r <= 5; ++r) {
        numbers.push_back(Cell(0, r));
        data.push_back(Cell(1, r));
    }
    // The numbers stay in order while the data moves: rec5 takes place 2, and rec2 to rec4 each go
    // one down.
    EXPECT_EQ(numbers, (std::vector<std::string>{"0001", "0002", "0003", "0004", "0005"}));
    EXPECT_EQ(data, (std::vector<std::string>{"rec1", "rec5", "rec2", "rec3", "rec4"}));
    EXPECT_TRUE(Doc.Modified());
    EXPECT_EQ(Grid().verticalHeader()->visualIndex(4), 4); // the view shows table order
    EXPECT_EQ(Grid().model()->index(1, 0).data().toString().toStdString(), "rec5");
}

TEST_F(MainWindowTest, AFieldDraggedElsewhereTakesItsWidth) {
    OpenTable(3, 2);
    Doc.Table.SetColWidth(1, 90);
    // Field1 goes from the first place to the third and the two behind it move up one, so Field2
    // comes first with its width of 60.
    Grid().horizontalHeader()->moveSection(0, 2);
    EXPECT_EQ(Cell(3, 0), "Field1");
    EXPECT_EQ(Cell(1, 0), "Field2");
    EXPECT_EQ(Doc.Table.ColWidths(3), 90);
    EXPECT_EQ(Grid().columnWidth(2), 90);
    EXPECT_EQ(Grid().columnWidth(0), 60);
    EXPECT_TRUE(Doc.Modified());
}

TEST_F(MainWindowTest, ADraggedBorderWritesTheWidthBackWithoutModified) {
    OpenTable(3, 2);
    // Section 2 is table column 3. A width set by the border is stored but does not count as a
    // change, unlike a field moved to another place.
    Grid().horizontalHeader()->resizeSection(2, 75);
    EXPECT_EQ(Doc.Table.ColWidths(3), 75);
    EXPECT_FALSE(Doc.Modified());
}

TEST_F(MainWindowTest, TheGridFollowsATableChangedOutsideAnyCommand) {
    OpenTable(2, 3);
    // 11 rows are the names row and 10 records. No command runs here, so the view has only the
    // table's own announcements to follow, and table row 10 becomes model row 9.
    Doc.Table.SetRowCount(11);
    WriteRecordNumbers(Doc.Table);
    Doc.Table.SetRow(10);
    EXPECT_EQ(Grid().verticalHeader()->count(), 10);
    EXPECT_EQ(Grid().currentIndex(), Grid().model()->index(9, 0));
    Doc.Table.SetCol(2);
    EXPECT_EQ(Grid().currentIndex(), Grid().model()->index(9, 1));
}
