/*
 * Checks the undo history by comparing snapshots of a document taken before and after commands,
 * undos and redos. Fill builds the document, and Commands holds the edits, each opening a
 * TUndoStep before its first change so that all it does becomes one step when that object goes out
 * of scope. A snapshot takes in cells, widths, current cell, name and modified flag, so whatever
 * Undo or Redo fails to restore there makes two of them unequal. Further tests cover changes
 * outside a step, steps that change nothing, and the memory limit that drops the oldest steps.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "FakeUserPort.h"
#include "document/CellRange.h"
#include "document/Sort.h"
#include "document/TabText.h"
#include "document/TableOps.h"
#include "document/UndoHistory.h"

namespace {

// fields x records, cells "c<c>r<k>" with k running through 1..records out
// of order (and, given a length, random letters after it), names "F<c>",
// widths 40 + c, current cell (1, 1).
void Fill(TDocument& doc, int fields, int records, std::size_t length = 0) {
    TCellTable t;
    t.SetColCount(fields + 1);
    t.SetRowCount(records + 1);
    t.SetColWidth(0, 34);
    std::mt19937 rng(3);
    for (int c = 1; c <= fields; ++c) {
        t.SetCell(c, 0, "F" + std::to_string(c));
        t.SetColWidth(c, 40 + c);
        for (int r = 1; r <= records; ++r) {
            // With 8 records k runs 4, 7, 2, 5, 8, 3, 6, 1, so both sorts have something to move
            // and no text repeats. That holds as long as the number of records is not divisible by
            // 3.
            const int k = r * 3 % records + 1;
            std::string text = "c" + std::to_string(c) + "r" + std::to_string(k);
            if (length > 0) {
                // The text is padded with blanks and its second half then overwritten with
                // letters. With length 20 the letters start at 10, behind the longest name,
                // "c20r5000", so the cells stay distinct.
                text.resize(length, ' ');
                for (std::size_t i = text.size() / 2; i < length; ++i)
                    text[i] = static_cast<char>('a' + rng() % 26);
            }
            t.SetCell(c, r, text);
        }
    }
    WriteRecordNumbers(t);
    t.SetCurrent(1, 1);
    // The table is built apart and moved in as a whole. This replaces the document's table, which
    // ends any history it had, as ANewTableStartsANewHistory checks.
    doc.Table = std::move(t);
    doc.SetDatabaseName("Test");
    doc.SetModified(false);
}

// The snapshot owns copies of all it holds, so later edits do not reach it. The defaulted
// comparison covers each member, including one added later.
struct TSnapshot {
    std::vector<std::vector<std::string>> Cells; // [r][c]
    std::vector<int> Widths;
    int Col, Row;
    std::string Name;
    bool Modified;
    bool operator==(const TSnapshot&) const = default;
};

TSnapshot Snap(const TDocument& doc) {
    const TCellTable& t = doc.Table;
    // The values follow the order in which the members are declared; cells and widths start empty
    // and are filled below.
    TSnapshot s{{}, {}, t.Col(), t.Row(), doc.DatabaseName(), doc.Modified()};
    for (int r = 0; r < t.RowCount(); ++r) {
        const auto row = t.RowCells(r);
        s.Cells.emplace_back(row.begin(), row.end());
    }
    for (int c = 0; c < t.ColCount(); ++c)
        s.Widths.push_back(t.ColWidths(c));
    return s;
}

// What a command does to the document, as the window runs it.
struct TCommand {
    const char* Name;
    std::function<void(TDocument&, TUndoHistory&, TUserPort&)> Run;
};

void Sort(TDocument& doc, TUndoHistory& history, TUserPort& port, int direction) {
    // The false marks a step that does not count as a modification: the cases with a sort in the
    // Modified test expect the flag to stay as it was.
    TUndoStep step(history, direction > 0 ? "Sort normal" : "Sort reverse", false);
    // The sort runs as a callback inside RecordReorder, unlike the other commands, which change
    // the table directly within their step.
    history.RecordReorder([&] { return SortByColumn(doc, port, direction, '.'); });
}

// Op is a template argument, so the lambda has just the name to capture. It keeps the pointer and
// not a copy, so the name must live as long as the command; the string literals used here do.
template <void (*Op)(TDocument&, TUserPort&)> auto Table(const char* name) {
    return TCommand{name, [name](TDocument& doc, TUndoHistory& history, TUserPort& port) {
                        TUndoStep step(history, name);
                        Op(doc, port);
                    }};
}

// Tests pick entries by their index: 0 is Type, 1 Paste block, 3 Append Row and 5 Delete Row.
// Putting a new command anywhere but at the end would shift some of these.
const TCommand Commands[] = {
    {"Type",
     [](TDocument& doc, TUndoHistory& history, TUserPort&) {
         // Three writes to one cell must end up as one step, and Undo has to bring back the text
         // from before the first of them.
         TUndoStep step(history, "Typing");
         const int c = doc.Table.Col(), r = doc.Table.Row();
         const std::string was = doc.Table.Cells(c, r);
         doc.SetModified(true);
         for (const char* text : {"x", "xy", "xyz"}) // the cell follows the editor
             doc.Table.SetCell(c, r, was + text);
     }},
    {"Paste block",
     [](TDocument& doc, TUndoHistory& history, TUserPort&) {
         TUndoStep step(history, "Paste");
         // The lines have three, three and one field, so the block is not a full rectangle.
         PasteTabText(doc.Table, doc.Table.Col(), doc.Table.Row(), "p\tq\tr\ns\tt\tu\nv\n");
         doc.SetModified(true);
     }},
    {"Clear range",
     [](TDocument& doc, TUndoHistory& history, TUserPort&) {
         TUndoStep step(history, "Delete");
         ClearRange(doc.Table, TCellRange{1, 2, 3, 4});
         doc.SetModified(true);
     }},
    Table<AppendRow>("Append Row"),
    Table<InsertRow>("Insert Row"),
    Table<DeleteRow>("Delete Row"),
    Table<AppendColumn>("Append Column"),
    Table<InsertColumn>("Insert Column"),
    Table<DeleteColumn>("Delete Column"),
    {"Sort normal",
     [](TDocument& doc, TUndoHistory& history, TUserPort& port) { Sort(doc, history, port, +1); }},
    {"Sort reverse",
     [](TDocument& doc, TUndoHistory& history, TUserPort& port) { Sort(doc, history, port, -1); }},
    {"Drag record",
     [](TDocument& doc, TUndoHistory& history, TUserPort& port) {
         TUndoStep step(history, "Move Record");
         // The last record goes to the first place. The numbers in column 0 belong to places and
         // not to records, so they are written anew within the same step, and one Undo takes back
         // both.
         doc.Table.MoveRow(doc.Table.RowCount() - 1, 1);
         doc.SetModified(true);
         RenumberRecords(doc, port);
     }},
    {"Drag field",
     [](TDocument& doc, TUndoHistory& history, TUserPort&) {
         TUndoStep step(history, "Move Field");
         doc.Table.MoveColumn(1, doc.Table.ColCount() - 1);
         doc.SetModified(true);
     }},
    {"Database name",
     [](TDocument& doc, TUndoHistory& history, TUserPort&) {
         TUndoStep step(history, "DB Properties");
         doc.SetDatabaseName(doc.DatabaseName() + "!");
         doc.SetModified(true);
     }},
};

// Bytes the allocator has handed out, where it says so; 0 elsewhere.
std::size_t HeapInUse() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    return mallinfo2().uordblks;
#else
    // Where this returns 0 both times, the growth measured by the large table test is 0 too, and
    // the history's own count is the one that still tests the limit there.
    return 0;
#endif
}

// Each test gets its own document of 5 fields and 8 records. The history is made after the
// filling, so that is not a step, and it is declared after the document, so it is destroyed first,
// while the document it was made for still exists.
class UndoHistoryTest : public ::testing::Test {
protected:
    TDocument Doc;
    TFakeUserPort Port; // answers every question with its default, Yes
    std::unique_ptr<TUndoHistory> History;

    void SetUp() override {
        Fill(Doc, 5, 8);
        History = std::make_unique<TUndoHistory>(Doc);
    }
    void Run(const TCommand& command) { command.Run(Doc, *History, Port); }
};

} // namespace

TEST_F(UndoHistoryTest, EveryCommandIsOneStepUndoneAndRedoneExactly) {
    for (const TCommand& command : Commands) {
        // Each command starts from the same table, whatever the one before it did, and with an
        // empty history, so the count of 1 below belongs to this command.
        Fill(Doc, 5, 8);
        History->Clear();
        Doc.Table.SetCurrent(2, 3);
        const TSnapshot before = Snap(Doc);
        Run(command);
        const TSnapshot after = Snap(Doc);
        // A command that changed nothing would leave no step, and the checks after this would say
        // nothing about it.
        ASSERT_NE(after, before) << command.Name;
        ASSERT_TRUE(History->CanUndo()) << command.Name;
        EXPECT_EQ(History->StepCount(), 1u) << command.Name;

        // The snapshot was taken with (2, 3) as the current cell, so Undo has to bring that back
        // as well as the contents.
        Doc.Table.SetCurrent(1, 1); // moving about is no step
        History->Undo();
        EXPECT_EQ(Snap(Doc), before) << command.Name;
        EXPECT_FALSE(History->CanUndo()) << command.Name;
        History->Redo();
        EXPECT_EQ(Snap(Doc), after) << command.Name;
        History->Undo();
        EXPECT_EQ(Snap(Doc), before) << command.Name << ", undone again";
    }
}

TEST_F(UndoHistoryTest, ALongMixOfCommandsWalksBackAndForthThroughEveryState) {
    std::mt19937 rng(1);
    // Both states are kept because the current cell moves between steps: the state after one step
    // need not equal the state before the next.
    std::vector<std::pair<TSnapshot, TSnapshot>> steps; // before and after each step
    for (int i = 0; i < 60; ++i) {
        // Columns and rows are drawn from 1 up to the last, so the headings are not picked. This
        // needs at least one field and one record to be left in the table.
        Doc.Table.SetCurrent(1 + static_cast<int>(rng() % (Doc.Table.ColCount() - 1)),
                             1 + static_cast<int>(rng() % (Doc.Table.RowCount() - 1)));
        const TCommand& command = Commands[rng() % std::size(Commands)];
        const std::size_t count = History->StepCount();
        TSnapshot before = Snap(Doc);
        Run(command);
        if (History->StepCount() != count) // not refused, and something changed
            steps.emplace_back(std::move(before), Snap(Doc));
    }
    ASSERT_EQ(History->StepCount(), steps.size());
    // Makes sure that enough of the 60 commands took effect for the walk to mean something.
    ASSERT_GT(steps.size(), 40u);
    // Undo goes from the newest step to the oldest and must meet each state from before a step;
    // the loop after it meets each state from after one in the forward order.
    for (std::size_t i = steps.size(); i > 0; --i) {
        History->Undo();
        ASSERT_EQ(Snap(Doc), steps[i - 1].first) << "undo of step " << i - 1;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        History->Redo();
        ASSERT_EQ(Snap(Doc), steps[i].second) << "redo of step " << i;
    }
}

TEST_F(UndoHistoryTest, NamesSayWhatUndoAndRedoWouldTake) {
    EXPECT_EQ(History->UndoName(), "");
    Run(Commands[3]); // Append Row
    Sort(Doc, *History, Port, +1);
    EXPECT_EQ(History->UndoName(), "Sort normal");
    History->Undo();
    EXPECT_EQ(History->UndoName(), "Append Row");
    EXPECT_EQ(History->RedoName(), "Sort normal");
    Run(Commands[5]); // a new step: what was undone cannot come back
    EXPECT_FALSE(History->CanRedo());
    EXPECT_EQ(History->UndoName(), "Delete Row");
}

TEST_F(UndoHistoryTest, ModifiedIsWhatItWasAtThatPointOfTheHistory) {
    const auto type = [&] { Run(Commands[0]); };
    const auto sort = [&] { Sort(Doc, *History, Port, -1); };
    // Saving is just the flag being cleared. The history gets no call of its own, so it must
    // notice from the document which point was saved.
    const auto save = [&] { Doc.SetModified(false); };
    const auto undo = [&] { History->Undo(); };
    const auto redo = [&] { History->Redo(); };
    // In "back to the last save" the second undo goes behind the save, so the flag is set again:
    // the table is no longer the saved one. Redo returns to the saved point and clears it. In "a
    // sort beside the save" undoing the sort leaves the flag clear, and undoing the typing sets
    // it.
    struct Case {
        const char* Name;
        std::vector<std::function<void()>> Steps;
        std::vector<bool> Modified; // after each of the steps
    } cases[] = {
        {"back to the opened table", {type, type, undo, undo, redo}, {1, 1, 1, 0, 1}},
        {"a sort never sets it", {sort, undo, redo}, {0, 0, 0}},
        {"a sort after a change keeps it", {type, sort, undo, undo}, {1, 1, 1, 0}},
        {"back to the last save", {type, save, type, undo, undo, redo}, {1, 0, 1, 0, 1, 0}},
        {"a sort beside the save",
         {type, sort, save, undo, undo, redo, redo},
         {1, 1, 0, 0, 1, 0, 0}},
        {"a sort redone after a save", {type, sort, undo, save, redo}, {1, 1, 1, 0, 0}},
        {"saved where a step was undone",
         {type, type, undo, save, redo, undo, undo},
         {1, 1, 1, 0, 1, 0, 1}},
    };
    for (auto& c : cases) {
        Fill(Doc, 5, 8);
        History->Clear();
        // Each step is checked against the entry at the same index, so the two lists of a case
        // must be equally long.
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            c.Steps[i]();
            EXPECT_EQ(Doc.Modified(), c.Modified[i]) << c.Name << ", step " << i;
        }
    }
}

TEST_F(UndoHistoryTest, ChangesOutsideAStepAreAStepOfTheirOwn) {
    const TSnapshot before = Snap(Doc);
    // Both writes fall outside a step and together make a single one, which one Undo takes back.
    Doc.Table.SetCell(2, 2, "loose");
    Doc.Table.SetCell(3, 3, "too");
    EXPECT_TRUE(History->CanUndo());
    History->Undo();
    EXPECT_EQ(Snap(Doc), before);
    // Widths and the current cell are no changes at all.
    Doc.Table.SetColWidth(2, 99);
    Doc.Table.SetCurrent(4, 4);
    // If the width or the move to another cell had counted as a change, closing here would have
    // made a new step, and the redo of the two texts would be lost.
    History->CloseLooseStep();
    History->Redo();
    EXPECT_EQ(Doc.Table.Cells(3, 3), "too");
    EXPECT_FALSE(History->CanRedo());
}

TEST_F(UndoHistoryTest, ANewTableStartsANewHistory) {
    Run(Commands[0]);
    Fill(Doc, 2, 2); // as Open, New and Import replace the table
    EXPECT_FALSE(History->CanUndo());
    EXPECT_FALSE(History->CanRedo());
}

TEST(UndoHistory, AHundredStepsOfALargeTableStayWithinTheLimit) {
    TDocument doc;
    Fill(doc, 20, 5000, 20);
    const TSnapshot original = Snap(doc);
    TUndoHistory history(doc);
    TFakeUserPort port;
    // Read after the snapshot, the history and the port exist, so their own memory does not count
    // towards the growth.
    const std::size_t heapBefore = HeapInUse();
    // Each of the 25 rounds makes 4 steps, a sort and three commands, which gives the 100 expected
    // below.
    for (int i = 0; i < 25; ++i) {
        // A round deletes one field and inserts one, but deletes a record without replacing it.
        // The current row goes up to 1 + 24 * 197 = 4729, still within the 4976 records left in
        // the last round.
        doc.Table.SetCurrent(1 + i % 20, 1 + (i * 197) % 5000);
        Sort(doc, history, port, i % 2 ? -1 : +1);
        for (const TCommand& command :
             {Table<DeleteColumn>("Delete Column"), Table<InsertColumn>("Insert Column"),
              Table<DeleteRow>("Delete Row")})
            command.Run(doc, history, port);
    }
    EXPECT_EQ(history.StepCount(), 100u);
    EXPECT_LT(history.MemoryUse(), std::size_t{64} << 20);
    // The heap grew by the history less 25 records (or shrank: what the
    // history keeps takes less room than the cells took in the table).
    EXPECT_LT(static_cast<long long>(HeapInUse()) - static_cast<long long>(heapBefore), 64ll << 20);
    // None of the 100 steps was dropped, so undoing them all leads back to the very first state,
    // flag and current cell included.
    while (history.CanUndo())
        history.Undo();
    EXPECT_EQ(Snap(doc), original);
}

TEST_F(UndoHistoryTest, AWidthACommandSetsIsPartOfItsStepADraggedOneIsNot) {
    const TSnapshot before = Snap(Doc);
    {
        TUndoStep step(*History, "Edit Cell");
        Doc.Table.SetCell(2, 2, "new text");
        Doc.Table.SetColWidth(2, 115);
    }
    // Taken after the block, when the step is closed. Field 2 was 42 wide, so Undo goes from 115
    // to 42 and Redo back to 115.
    const TSnapshot after = Snap(Doc);
    History->Undo();
    EXPECT_EQ(Snap(Doc), before);
    History->Redo();
    EXPECT_EQ(Snap(Doc), after);

    // Only a width: a step of its own; outside any step: none at all.
    {
        TUndoStep step(*History, "Edit Cell");
        Doc.Table.SetColWidth(3, 70);
    }
    EXPECT_EQ(History->UndoName(), "Edit Cell");
    // The first edit was undone and redone, so it still counts, together with the step that
    // changed just a width.
    EXPECT_EQ(History->StepCount(), 2u);
    Doc.Table.SetColWidth(4, 99);
    History->CloseLooseStep();
    EXPECT_EQ(History->StepCount(), 2u);
    History->Undo();
    History->Undo();
    // The width set outside a step survives both undos, while field 3 returns to 43, the width
    // that Fill gave it.
    EXPECT_EQ(Doc.Table.ColWidths(4), 99);
    EXPECT_EQ(Doc.Table.ColWidths(3), before.Widths[3]);
}

TEST_F(UndoHistoryTest, AStepThatEndsWhereItBeganIsNotKept) {
    Run(Commands[1]); // a step to stay the one Undo names
    // Read after the paste, so it is the width each case must come back to.
    const int width = Doc.Table.ColWidths(2);
    const struct {
        const char* Name;
        std::function<void()> Change;
    } cases[] = {
        {"typed and typed back",
         [&] {
             const std::string was = Doc.Table.Cells(2, 2);
             // The last write puts the old text back, so the cell ends as it began although it was
             // written three times.
             for (const std::string& text : {was + "a", was.substr(0, 1), was})
                 Doc.Table.SetCell(2, 2, text);
         }},
        {"a width set to what it was",
         [&] {
             Doc.Table.SetColWidth(2, 77);
             Doc.Table.SetColWidth(2, width);
         }},
        {"a name set and set back",
         [&] {
             Doc.SetDatabaseName("Other");
             Doc.SetDatabaseName("Test");
         }},
        {"nothing at all", [] {}},
    };
    for (const auto& c : cases) {
        {
            TUndoStep step(*History, "Typing");
            Doc.SetModified(true); // a key sets it, whatever it typed
            c.Change();
        }
        // The step was dropped when it ended, so the paste is again the newest one.
        EXPECT_EQ(History->UndoName(), "Paste") << c.Name;
        EXPECT_EQ(History->StepCount(), 1u) << c.Name;
        // Changes outside a step that came back are no step either.
        c.Change();
        History->CloseLooseStep();
        EXPECT_EQ(History->UndoName(), "Paste") << c.Name;
    }
    // The paste is still in the table, so the document stays modified after all the dropped steps.
    EXPECT_TRUE(Doc.Modified());
}

// Steps that rewrite every cell of a 5000 x 20 table (Select All then
// Delete, or a paste over all of it): as many as the README promises fit
// into the history's 64 MB, and the oldest go first.
TEST(UndoHistory, WholeTableStepsOfALargeTableThatFitTheLimit) {
    // 100000 cells of 199 characters are 19.9 million bytes of text, so three steps come to 59.7
    // million and a fourth would pass 64 << 20, which is 67108864. With 20 characters the text
    // alone would fit 33 times; the expected 31 leaves room for what a step needs besides.
    const struct {
        std::size_t Length; // of every cell
        std::size_t Steps;  // that fit
    } cases[] = {{20, 31}, {199, 3}};
    for (const auto& c : cases) {
        TDocument doc;
        Fill(doc, 20, 5000, c.Length);
        TUndoHistory history(doc);
        std::vector<TSnapshot> states{Snap(doc)};
        // Two steps more than fit are made, so the oldest have to be dropped for the count below
        // to be right.
        for (std::size_t i = 0; i < c.Steps + 2; ++i) {
            {
                TUndoStep step(history, "Paste");
                // Declared after the step, so it is destroyed first: the rewrite is finished
                // before the step ends.
                TCellTable::TRewrite rewrite(doc.Table, doc.Table.DataRange());
                for (int r = 1; r <= 5000; ++r)
                    for (int col = 1; col <= 20; ++col)
                        doc.Table.CellForRewrite(col, r)[0] = static_cast<char>('A' + i);
            }
            if (i >= 1)
                states.push_back(Snap(doc)); // only the last few are compared
            // The last three states remain. Two undos from the newest lead to the first of them,
            // which is what the end of the test compares.
            if (states.size() > 3)
                states.erase(states.begin());
        }
        RecordProperty("Steps" + std::to_string(c.Length), std::to_string(history.StepCount()));
        RecordProperty("Bytes" + std::to_string(c.Length), std::to_string(history.MemoryUse()));
        std::printf("%zu-character cells: %zu steps, %zu bytes\n", c.Length, history.StepCount(),
                    history.MemoryUse());
        EXPECT_EQ(history.StepCount(), c.Steps) << c.Length;
        EXPECT_LE(history.MemoryUse(), std::size_t{64} << 20) << c.Length;
        // Steps that are still there after older ones were dropped must undo exactly.
        history.Undo();
        history.Undo();
        EXPECT_EQ(Snap(doc), states.front()) << c.Length;
    }
}

TEST_F(UndoHistoryTest, TheOldestStepsGoWhenTheLimitIsReached) {
    TSnapshot five = Snap(Doc);
    for (int i = 0; i < 6; ++i) {
        Doc.Table.SetCurrent(1, 1 + i);
        // Taken after the current cell has moved and before typing, so in the end it holds the
        // state just before the sixth step, the one Undo must return to.
        five = Snap(Doc);
        Run(Commands[0]);
    }
    const TSnapshot six = Snap(Doc);
    History->SetMemoryLimit(1); // less than any step: only the newest stays
    // Lowering the limit drops steps at once. The newest one stays although it is larger than the
    // limit, so the last command can still be taken back.
    EXPECT_EQ(History->StepCount(), 1u);
    History->Undo();
    EXPECT_EQ(Snap(Doc), five);
    EXPECT_FALSE(History->CanUndo());
    // The step must also outlive being undone under this limit, or there would be nothing left to
    // redo.
    History->Redo();
    EXPECT_EQ(Snap(Doc), six);
}
