/*
 * Triggers the menu and tool-bar actions and checks the document, the grid and the files written.
 * Answers to message boxes and file dialogs are queued in Port before each trigger, and Port
 * records what was asked. The dialog for a new database is the real one, so a WhenModal callback
 * has to be set up before the action that opens it.
 */
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "MainWindowFixture.h"
#include "dialogs/NewDatabaseDialog.h"

// New, Import and Export through the real main window.
class ExchangeCommandsTest : public MainWindowTest {
protected:
    // Columns and records count from 1 as in the table, the model's from 0; the field names are
    // its header, so record 1 is model row 0.
    QString Header(int c) { return Grid().model()->headerData(c - 1, Qt::Horizontal).toString(); }
    QString Shown(int c, int r) { return Grid().model()->index(r - 1, c - 1).data().toString(); }
};

TEST_F(ExchangeCommandsTest, NewAsksFirstThenBuildsTheTableInTheDialog) {
    OpenTable(2, 2, "Old");
    // Unsaved changes give New a reason to ask before it replaces the table.
    Doc.SetModified(true);
    bool shown = false;
    WhenModal([&](QWidget* w) {
        shown = w != nullptr;
        if (w)
            w->close();
    });
    // After No, the callback above must not meet a dialog, and the old table stays.
    Port.Answers = {TMsgResult::No};
    Action("New1")->trigger();
    QApplication::processEvents(); // the dialog would be up by now
    EXPECT_FALSE(shown);
    EXPECT_EQ(Doc.DatabaseName(), "Old");
    ASSERT_EQ(Port.Boxes.size(), 1u);

    WhenModal([&](QWidget* w) {
        auto* datei = ModalAs<TNewDatabaseDialog>(w);
        if (!datei)
            return;
        EXPECT_EQ(datei, Find<TNewDatabaseDialog>());
        datei->Edit->setText("Books");
        datei->ColBox->setEditText("3");
        datei->RowBox->setEditText("40");
        datei->B_NewDatabase->click();
    });
    Port.Answers = {TMsgResult::Yes};
    Action("B_New")->trigger();
    EXPECT_EQ(Doc.DatabaseName(), "Books");
    // The file name is made from the database name entered.
    EXPECT_EQ(Doc.FileName(), "Books.pdb");
    EXPECT_FALSE(Doc.Modified());
    EXPECT_FALSE(Grid().isHidden());
    EXPECT_EQ(Grid().model()->columnCount(), 3);
    EXPECT_EQ(Grid().model()->rowCount(), 40);
    EXPECT_EQ(Header(3), "Field 3");
    EXPECT_EQ(Grid().currentIndex(), Grid().model()->index(0, 0));
    Window->RefreshStatus();
    EXPECT_EQ(StatusPanel(0)->text(), "Row 1 of 40   Col 1 of 3");
}

TEST_F(ExchangeCommandsTest, ImportExportAndImportAgain) {
    const std::string csv = Dir.File("DATA.CSV");
    WriteFileBytes(csv, "Name,Phone\r\nAnn,123\r\nBob,456\r\n");
    // The number is the file type chosen, counted from 1: 1 separates by commas, 3 by tabs.
    Port.DialogAnswers.push_back(TFileDialogAnswer{csv, 1});
    Action("B_Import")->trigger(); // no table open yet
    ASSERT_TRUE(Port.Boxes.empty()) << Port.LastText();
    ASSERT_FALSE(Grid().isHidden());
    EXPECT_EQ(Doc.DatabaseName(), "DATA");
    EXPECT_EQ(Header(2), "Phone");
    EXPECT_EQ(Shown(1, 2), "Bob");
    EXPECT_TRUE(Action("Export1")->isEnabled());

    const std::string txt = Dir.File("data.TXT");
    Port.DialogAnswers.push_back(TFileDialogAnswer{txt, 3});
    Action("Export1")->trigger();
    EXPECT_EQ(ReadFileBytes(txt), "Name\tPhone\r\nAnn\t123\r\nBob\t456\r\n");
    // An export leaves the bare name here, while the import below leaves the whole path.
    EXPECT_EQ(Doc.FileName(), "data.TXT");
    EXPECT_FALSE(Doc.Modified());

    // Changed, then the export imported again over it after the question.
    Doc.Table.SetCell(1, 1, "changed");
    Doc.SetModified(true);
    Port.Answers = {TMsgResult::Yes};
    Port.DialogAnswers.push_back(TFileDialogAnswer{txt, 3});
    Action("Import1")->trigger();
    EXPECT_EQ(Shown(1, 1), "Ann");
    EXPECT_EQ(Shown(2, 2), "456");
    EXPECT_EQ(Doc.FileName(), txt);

    // The dialogs keep their folder and type for the run.
    Action("B_Import")->trigger();
    // No answers are queued for these last two; only the requests they record matter.
    Action("B_Export")->trigger();
    // Import, export, import and the two just triggered, so indexes 3 and 4 are the last pair.
    // Type 3 and the folder come from the answers given earlier.
    ASSERT_EQ(Port.Dialogs.size(), 5u);
    EXPECT_EQ(Port.Dialogs[0].Request.FilterIndex, 1);
    EXPECT_EQ(Port.Dialogs[3].Request.FilterIndex, 3);
    EXPECT_EQ(Port.Dialogs[3].Request.InitialDir, Dir.Path().string());
    EXPECT_EQ(Port.Dialogs[3].Request.FileName, "data.TXT");
    EXPECT_EQ(Port.Dialogs[4].Request.FilterIndex, 3);
}
