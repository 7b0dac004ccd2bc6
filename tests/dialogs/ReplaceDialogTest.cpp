/*
 * Exercises find and replace over a small table, mostly through the keyboard as a user would. Keys
 * go to the dialog, which moves the table's current cell, changes matching cells, records undo
 * steps and reports either through a result callback or a message box. The tests watch all of
 * these together: cell texts, current position, collected messages and undo history. Typing needs
 * the dialog to be shown and active first, which the opening helper takes care of.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "AccessKeys.h"
#include "FakeUserPort.h"
#include "dialogs/ReplaceDialog.h"

namespace {

class ReplaceDialogTest : public ::testing::Test {
protected:
    using TCell = std::pair<int, int>; // column, row

    void SetUp() override {
        TCellTable& t = Doc.Table;
        // Three fields and five records, since column 0 and row 0 are headers.
        t.SetColCount(4);
        t.SetRowCount(6);
        for (int c = 1; c < 4; ++c) {
            t.SetCell(c, 0, "F" + std::to_string(c));
            t.SetColWidth(c, 60);
        }
        WriteRecordNumbers(t, 1);
        // Ignoring case, "ann" occurs in four cells. The search goes row by row and left to right
        // within a row: (2, 1), (1, 3), (3, 3), (2, 5).
        t.SetCell(2, 1, "Ann");
        t.SetCell(1, 3, "Joanna");
        t.SetCell(3, 3, "ANN");
        t.SetCell(2, 5, "Ann");
        t.SetCurrent(1, 1);
        // Collects the result messages in order, so a test can check both their wording and their
        // number.
        Dialog.OnResult = [this](const std::string& text) { Said.push_back(text); };
    }

    // Opens the dialog and fills it by keys, as the user does.
    void Open(const char* find, const char* with) {
        Dialog.show();
        QApplication::setActiveWindow(&Dialog);
        ASSERT_EQ(QApplication::focusWidget(), Dialog.E_Find);
        QTest::keyClicks(Dialog.E_Find, find); // its old text is selected: typed over
        QTest::keyClick(Dialog.E_Find, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Dialog.E_Replace);
        // Selected so that typing replaces the old text. An empty argument types nothing, and then
        // the box keeps what it held.
        Dialog.E_Replace->selectAll();
        QTest::keyClicks(Dialog.E_Replace, with);
    }
    // A button or check box by its access key; it clicks once it has shown
    // itself pressed for a moment.
    void Press(char key) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        // The click takes effect after the key press returns, so this runs the event loop until no
        // button is down; checking earlier would see the state before the click.
        EXPECT_TRUE(QTest::qWaitFor([this] {
            const auto buttons = Dialog.findChildren<QAbstractButton*>();
            return std::none_of(buttons.begin(), buttons.end(),
                                [](const QAbstractButton* b) { return b->isDown(); });
        }));
    }
    TCell Current() const { return {Doc.Table.Col(), Doc.Table.Row()}; }
    const std::string& Cell(int c, int r) const { return Doc.Table.Cells(c, r); }

    TDocument Doc;
    // History and Dialog are built from members above them, so this order of declaration has to
    // stay.
    TUndoHistory History{Doc};
    TFakeUserPort Port;
    TReplaceDialog Dialog{Doc, History, Port};
    std::vector<std::string> Said;
};

} // namespace

TEST_F(ReplaceDialogTest, ControlsAndCaptions) {
    EXPECT_EQ(Dialog.windowTitle(), "Replace");
    EXPECT_EQ(Dialog.Label1->text(), "Find &String");
    EXPECT_EQ(Dialog.Label2->text(), "Re&place With");
    EXPECT_EQ(Dialog.Label3->text(), "&in Field");
    EXPECT_EQ(Dialog.Label1->buddy(), Dialog.E_Find);
    EXPECT_EQ(Dialog.Label2->buddy(), Dialog.E_Replace);
    EXPECT_EQ(Dialog.Label3->buddy(), Dialog.C_Fields);
    EXPECT_EQ(Dialog.CB_MatchCase->text(), "&Match case");
    EXPECT_EQ(Dialog.CB_WholeCell->text(), "&Whole cell only");
    EXPECT_EQ(Dialog.B_FindNext->text(), "&Find Next");
    EXPECT_EQ(Dialog.B_Replace->text(), "&Replace");
    EXPECT_EQ(Dialog.B_ReplaceAll->text(), "Replace &All");
    EXPECT_EQ(Dialog.B_Close->text(), "&Close");
    EXPECT_TRUE(Dialog.B_FindNext->isDefault());
}

// Each control has a key of its own; a label's leads to its box.
TEST_F(ReplaceDialogTest, AccessKeysLeadToTheirBoxesAndNoneIsTakenTwice) {
    Open("", "");
    // Each key maps to the list of widgets that claim it. A key used twice would show up as a list
    // of two and break the comparison.
    const std::map<QChar, std::vector<QWidget*>> want = {
        {u's', {Dialog.Label1}},       {u'p', {Dialog.Label2}},       {u'i', {Dialog.Label3}},
        {u'm', {Dialog.CB_MatchCase}}, {u'w', {Dialog.CB_WholeCell}}, {u'f', {Dialog.B_FindNext}},
        {u'r', {Dialog.B_Replace}},    {u'a', {Dialog.B_ReplaceAll}}, {u'c', {Dialog.B_Close}},
    };
    EXPECT_EQ(AccessKeysOf(Dialog), want);
    const std::pair<char, QWidget*> boxes[] = {
        {'s', Dialog.E_Find}, {'p', Dialog.E_Replace}, {'i', Dialog.C_Fields}};
    for (const auto& [key, box] : boxes) {
        // Moves the focus away first, so that a key that does nothing cannot pass because the
        // right box already had the focus.
        Dialog.CB_WholeCell->setFocus();
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        QWidget* f = QApplication::focusWidget();
        // An editable combo box gives the focus to the line edit inside it, so the parent is
        // accepted as well.
        EXPECT_TRUE(f == box || (f && f->parentWidget() == box)) << key;
    }
}

// Replace changes the match it stands on and goes on to the next; each
// replace is an undo step of its own; at the end the dialog stays open.
TEST_F(ReplaceDialogTest, ReplaceStepsThroughTheMatches) {
    Open("ann", "Bo");
    Press('r'); // no match yet: it only finds the first
    EXPECT_EQ(Current(), TCell(2, 1));
    EXPECT_EQ(Cell(2, 1), "Ann");
    EXPECT_TRUE(Said.empty());
    Press('r');
    EXPECT_EQ(Cell(2, 1), "Bo");
    EXPECT_EQ(Current(), TCell(1, 3)) << "on to the next match";
    EXPECT_TRUE(Doc.Modified());
    Press('f'); // passed over
    EXPECT_EQ(Current(), TCell(3, 3));
    Press('r');
    EXPECT_EQ(Cell(3, 3), "Bo");
    EXPECT_EQ(Cell(1, 3), "Joanna");
    EXPECT_EQ(Current(), TCell(2, 5));
    // Two replacements, two messages: the first Press('r') and Find Next changed nothing and said
    // nothing.
    EXPECT_EQ(Said, (std::vector<std::string>{"1 cell changed", "1 cell changed"}));
    EXPECT_EQ(History.StepCount(), 2u);
    EXPECT_EQ(History.UndoName(), "Replace");

    Press('r'); // the last one, and then the end
    EXPECT_EQ(Cell(2, 5), "Bo");
    // The search does not wrap around: "Joanna" at (1, 3) was passed over and still matches, yet
    // the end is reported.
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "Search text not found.");
    EXPECT_EQ(Port.Boxes[0].Caption, "Replace");
    EXPECT_TRUE(Dialog.isVisible());

    // Takes back the last replacement alone, so (2, 5) returns to "Ann" while (3, 3) keeps "Bo".
    History.Undo();
    EXPECT_EQ(Cell(2, 5), "Ann");
    EXPECT_EQ(Cell(3, 3), "Bo");
}

TEST_F(ReplaceDialogTest, ReplaceAllIsOneStepWithinTheChoices) {
    // Match case drops "Joanna" and "ANN", as neither contains "Ann" with that capital. Whole cell
    // drops only "Joanna". Field 2 leaves the two cells in column 2.
    const struct {
        const char* What;
        bool MatchCase, WholeCell;
        int Entry; // in the field box: 0 all fields, k field k
        std::vector<TCell> Changed;
    } cases[] = {
        {"every field", false, false, 0, {{2, 1}, {1, 3}, {3, 3}, {2, 5}}},
        {"match case", true, false, 0, {{2, 1}, {2, 5}}},
        {"whole cell only", false, true, 0, {{2, 1}, {3, 3}, {2, 5}}},
        {"one field", false, false, 2, {{2, 1}, {2, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Run again by hand because the cases share one fixture; it restores the cells and the
        // current position, while the history and messages are cleared separately.
        SetUp();
        History.Clear();
        Said.clear();
        Open("Ann", "Bo");
        // Checked by their access keys, the field chosen with the arrows.
        if (c.MatchCase)
            Press('m');
        if (c.WholeCell)
            Press('w');
        Dialog.C_Fields->setFocus();
        // One step down per entry, counted from "all fields" at the top. The case that picks a
        // field comes last, so the earlier ones start from an untouched box.
        for (int i = 0; i < c.Entry; ++i)
            QTest::keyClick(Dialog.C_Fields, Qt::Key_Down);
        Press('a');
        for (int r = 1; r < 6; ++r)
            for (int col = 1; col < 4; ++col) {
                const bool changed =
                    std::find(c.Changed.begin(), c.Changed.end(), TCell(col, r)) != c.Changed.end();
                // "Joanna" becomes "JoBoa" because only the matching part is replaced. Every data
                // cell is visited, so a change outside the expected list fails too.
                EXPECT_EQ(Cell(col, r) == "Bo" || Cell(col, r) == "JoBoa", changed)
                    << col << "," << r << " " << Cell(col, r);
            }
        EXPECT_EQ(Said, std::vector<std::string>{std::to_string(c.Changed.size()) +
                                                 (c.Changed.size() == 1 ? " cell" : " cells") +
                                                 " changed"});
        EXPECT_EQ(History.StepCount(), 1u);
        EXPECT_EQ(History.UndoName(), "Replace All");
        // A single undo must bring back every cell and the unmodified state, however many cells
        // were changed.
        History.Undo();
        EXPECT_EQ(Cell(2, 1), "Ann");
        EXPECT_EQ(Cell(1, 3), "Joanna");
        EXPECT_FALSE(Doc.Modified());
        // Unchecked again for the next case.
        Dialog.CB_MatchCase->setChecked(false);
        Dialog.CB_WholeCell->setChecked(false);
        Dialog.hide();
    }
}

TEST_F(ReplaceDialogTest, ReplaceAllCountsTheCutCellsAndEscapeCloses) {
    // 191 characters plus "Ann" make 194. With the nine letters of "Annabelle" instead it would be
    // 200, one more than a cell holds, so the final "e" is cut. This cell and the four from SetUp
    // give the count of 5.
    Doc.Table.SetCell(1, 2, std::string(191, 'x') + "Ann");
    Open("ann", "Annabelle");
    Press('a');
    EXPECT_EQ(Said, std::vector<std::string>{"5 cells changed, 1 cut to 199 characters"});
    EXPECT_EQ(Cell(1, 2), std::string(191, 'x') + "Annabell");
    EXPECT_EQ(Port.BusyCalls, 1);
    // Back at 0, so the busy state that was entered once has also been left.
    EXPECT_EQ(Port.BusyDepth, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(Dialog.isVisible());
}
