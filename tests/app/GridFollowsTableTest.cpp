/*
 * Runs the window's table commands one after another and checks after each that the grid shows
 * what the table holds. The commands are a list of named lambdas that act through menu actions,
 * header drags, dialogs or the table itself. Mismatch then compares counts, names, widths, order,
 * texts and the current cell, and returns the first difference as text. The commands share one
 * document, so an entry starts from the table its predecessor left.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include "MainWindowFixture.h"
#include "dialogs/EditCellDialog.h"
#include "dialogs/FindDialog.h"
#include "dialogs/NewDatabaseDialog.h"
#include "files/AnsiText.h"
#include "pdb/DatabaseFile.h"

// The grid follows the table through its announcements alone: the refresh
// timer is stopped, no command tells the grid anything, and after each one
// the view shows exactly the table. Qt's model tester watches every
// notification on the way.
class GridFollowsTableTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        auto* timer = Window->findChild<QTimer*>(QStringLiteral("Timer1"));
        ASSERT_NE(timer, nullptr);
        timer->stop();
        // In Fatal mode the tester ends the program at the first inconsistency it finds in the
        // model, so a run that gets through had none it could detect.
        Tester = std::make_unique<QAbstractItemModelTester>(
            Grid().model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override {
        // The tester refers to the grid's model, so it is dropped before the base class cleans up.
        Tester.reset();
        MainWindowTest::TearDown();
    }

    // What the view shows that the table does not hold; empty when none.
    std::string Mismatch() {
        const TCellTable& t = Doc.Table;
        QAbstractItemModel& m = *Grid().model();
        QHeaderView& top = *Grid().horizontalHeader();
        QHeaderView& left = *Grid().verticalHeader();
        const int rows = t.RowCount() - 1, cols = t.ColCount() - 1;
        // Checked first, because the loops below use the table's counts as indexes into the model
        // and the headers.
        if (m.rowCount() != rows || m.columnCount() != cols || left.count() != rows ||
            top.count() != cols)
            return "counts";
        for (int c = 1; c <= cols; ++c) {
            if (m.headerData(c - 1, Qt::Horizontal).toString() != FromAnsi(t.Cells(c, 0)))
                return "field name " + std::to_string(c);
            // A header drag moves a section in the view, while the table moves its own column. The
            // visual order must be back to 0, 1, 2 afterwards, or the move would show twice.
            if (top.sectionSize(c - 1) != t.ColWidths(c) || top.visualIndex(c - 1) != c - 1)
                return "column " + std::to_string(c);
        }
        for (int r = 1; r <= rows; ++r) {
            if (m.headerData(r - 1, Qt::Vertical).toString() != FromAnsi(t.Cells(0, r)) ||
                left.visualIndex(r - 1) != r - 1)
                return "record number " + std::to_string(r);
            for (int c = 1; c <= cols; ++c)
                if (m.index(r - 1, c - 1).data().toString() != FromAnsi(t.Cells(c, r)))
                    return "cell " + std::to_string(c) + "," + std::to_string(r);
        }
        if (left.width() != t.ColWidths(0))
            return "record number width";
        // The table counts cells from 1 and the model from 0, and the model takes the row first:
        // field 2, record 3 is index (2, 1).
        if (Grid().currentIndex() != m.index(t.Row() - 1, t.Col() - 1))
            return "current cell";
        return std::string();
    }

    // A table of distinct texts, numbers first so that a sort moves rows.
    void FillTable(int fields, int records) {
        OpenTable(fields, records);
        // The leading number is (r * 7 + c * 3) % 11, which does not rise steadily with r: records
        // 1, 2 and 3 of field 1 become "10-1-1", "6-1-2" and "2-1-3". The field and record at the
        // end keep the texts distinct.
        for (int c = 1; c <= fields; ++c)
            for (int r = 1; r <= records; ++r)
                Doc.Table.SetCell(c, r,
                                  std::to_string((r * 7 + c * 3) % 11) + "-" + std::to_string(c) +
                                      "-" + std::to_string(r));
        Doc.Table.SetCurrent(2, 3);
    }

    std::string SavedFile(const std::string& name, int fields, int records) {
        TDocument doc;
        doc.Table.SetColCount(fields + 1);
        doc.Table.SetRowCount(records + 1);
        for (int c = 1; c <= fields; ++c) {
            doc.Table.SetCell(c, 0, "N" + std::to_string(c));
            doc.Table.SetCell(c, records, "last" + std::to_string(c));
            // The widths differ from field to field (60, 70, 80 and so on), so a width shown at
            // the wrong column is noticed.
            doc.Table.SetColWidth(c, 50 + 10 * c);
        }
        WriteRecordNumbers(doc.Table);
        doc.SetDatabaseName(name);
        const std::string path = Dir.File(name + ".pdb");
        TFakeUserPort quiet;
        EXPECT_TRUE(SaveDatabase(doc, quiet, path));
        return path;
    }

    std::unique_ptr<QAbstractItemModelTester> Tester;
};

TEST_F(GridFollowsTableTest, EveryTableCommand) {
    FillTable(4, 6);
    ASSERT_EQ(Mismatch(), "");
    const std::string csv = Dir.File("In.csv");
    WriteFileBytes(csv, "A,B,C\r\n1,2,3\r\n4,5,6\r\n7,8,9\r\n");
    const std::string notVelmo = Dir.File("Other.pdb");
    WriteFileBytes(notVelmo, std::string(100, 'x'));

    // The order of the entries matters: the drags need at least five records, Find writes to field
    // 3, record 5, and the last entry needs the 5 by 12 table that New makes.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"typing",
         [&] {
             Type("ab");
             Key(Qt::Key_Return);
         }},
        {"Cut", [&] { Action("Cut1")->trigger(); }},
        {"Paste", [&] { Action("Paste1")->trigger(); }},
        {"Sort normal", [&] { Action("Sortnormal")->trigger(); }},
        {"Sort reverse", [&] { Action("SortReverse")->trigger(); }},
        {"Append row", [&] { Action("Append_row")->trigger(); }},
        {"Insert row", [&] { Action("Insert_Row")->trigger(); }},
        {"Delete row", [&] { Action("Deleterow1")->trigger(); }},
        {"Delete last row",
         [&] {
             // RowCount includes the names row, so the last record is RowCount() - 1. Deleting it
             // takes away the row the current cell is in, and table and view must then agree on a
             // new one.
             Doc.Table.SetRow(Doc.Table.RowCount() - 1);
             Action("Deleterow1")->trigger();
         }},
        {"Append column", [&] { Action("Append_Column")->trigger(); }},
        {"Insert column", [&] { Action("Insert_Column")->trigger(); }},
        {"Delete column", [&] { Action("DeleteColumn1")->trigger(); }},
        {"Delete last column",
         [&] {
             Doc.Table.SetCol(Doc.Table.ColCount() - 1);
             Action("DeleteColumn1")->trigger();
         }},
        {"drag a record down", [&] { Grid().verticalHeader()->moveSection(0, 3); }},
        {"drag a record up", [&] { Grid().verticalHeader()->moveSection(4, 1); }},
        {"drag a field", [&] { Grid().horizontalHeader()->moveSection(0, 2); }},
        {"Edit Cell",
         [&] {
             // The handler is set up before the trigger, because the dialog is modal and trigger()
             // does not return until it is closed.
             WhenModal([&](QWidget* w) {
                 if (auto* bank = ModalAs<TEditCellDialog>(w)) {
                     bank->E_FieldName->setText(QStringLiteral("Street"));
                     bank->C_FieldWidth->setEditText(QStringLiteral("100"));
                     bank->Memo1->setPlainText(QStringLiteral("edited"));
                     bank->Confirm();
                 }
             });
             Action("Edit1")->trigger();
         }},
        {"Find",
         [&] {
             Doc.Table.SetCell(3, 5, "needle");
             WhenModal([&](QWidget* w) {
                 if (auto* find = ModalAs<TFindDialog>(w)) {
                     find->E_Find->setText(QStringLiteral("needle"));
                     find->B_FindNext->click();
                     find->B_Close->click();
                 }
             });
             Action("Find1")->trigger();
         }},
        {"Open",
         [&] {
             Port.DialogAnswers.push_back(TFileDialogAnswer{SavedFile("Big", 6, 9), 1});
             Port.Answers = {TMsgResult::Yes};
             Action("Open1")->trigger();
         }},
        {"failed Open",
         [&] {
             // The file exists but holds only the letter x 100 times, so the failure comes after
             // the dialog, and the view must match whatever table is left.
             Port.DialogAnswers.push_back(TFileDialogAnswer{notVelmo, 1});
             Action("Open1")->trigger();
         }},
        {"Open a smaller table",
         [&] {
             Port.DialogAnswers.push_back(TFileDialogAnswer{SavedFile("Small", 2, 2), 1});
             Action("Open1")->trigger();
         }},
        {"Import",
         [&] {
             Port.DialogAnswers.push_back(TFileDialogAnswer{csv, 1});
             Action("Import1")->trigger();
         }},
        {"New",
         [&] {
             WhenModal([&](QWidget* w) {
                 if (auto* datei = ModalAs<TNewDatabaseDialog>(w)) {
                     datei->Edit->setText(QStringLiteral("Fresh"));
                     datei->ColBox->setEditText(QStringLiteral("5"));
                     datei->RowBox->setEditText(QStringLiteral("12"));
                     datei->B_NewDatabase->click();
                 }
             });
             Port.Answers = {TMsgResult::Yes};
             Action("New1")->trigger();
         }},
        {"current cell set by the table", [&] { Doc.Table.SetCurrent(4, 11); }},
    };
    for (const auto& [name, run] : commands) {
        // Set anew for each entry, as Cut leaves its own text there and Paste would otherwise
        // write back what was cut.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        run();
        // Compared before events are processed: the view has to be right when the command returns,
        // not after a queued update.
        EXPECT_EQ(Mismatch(), "") << "after " << name;
        QApplication::processEvents(); // as between two commands of a user
    }
    EXPECT_EQ(Doc.DatabaseName(), "Fresh"); // every command got through
}
