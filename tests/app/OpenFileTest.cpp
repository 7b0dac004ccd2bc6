/*
 * Runs the main window through the two ways a file reaches it from outside: a path handed to
 * Window->OpenFile, and a drag and drop sent as Qt events. The helpers write a database or text
 * file into the fixture's folder Dir, and the tests then read the outcome from the shared Doc,
 * Grid(), State and Port, which records the message boxes. The cases cover files that open, files
 * that fail with a message, drops onto unsaved changes, and drops the window must turn down.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "MainWindowFixture.h"
#include "files/AnsiText.h"
#include "pdb/DatabaseFile.h"
#include "textio/TextExchange.h"

class OpenFileTest : public MainWindowTest {
protected:
    // Row 0 holds the field names and column 0 the record numbers, so 3 columns by 2 rows make two
    // fields and one record. Its own port takes the messages of the save, which keeps them out of
    // Port, whose boxes the tests count.
    std::string MakeDatabase(const std::string& fileName, const std::string& name) {
        TDocument doc;
        TCellTable& t = doc.Table;
        t.SetColCount(3);
        t.SetRowCount(2);
        t.SetCell(1, 0, "Title");
        t.SetCell(2, 0, "Year");
        t.SetCell(1, 1, "Dune");
        WriteRecordNumbers(t);
        doc.SetDatabaseName(name);
        const std::string path = Dir.File(fileName);
        TFakeUserPort quiet;
        // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_TRUE(SaveDatabase(doc, quiet, path));
        return path;
    }
    std::string MakeText(const std::string& fileName, const std::string& bytes) {
        const std::string path = Dir.File(fileName);
        WriteFileBytes(path, bytes);
        return path;
    }
    std::vector<std::string> FieldNames() {
        std::vector<std::string> names;
        // Starts after the record number column: a table of 3 columns gives 2 names.
        for (int c = 1; c < Doc.Table.ColCount(); ++c)
            names.push_back(Doc.Table.Cells(c, 0));
        return names;
    }

    // Drags the files over the window: whether it takes them.
    bool DragOver(const QList<QUrl>& urls) {
        // The event only points to the data and does not own it, so data has to outlive sendEvent.
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(Window.get(), &enter);
        return enter.isAccepted();
    }
    // Drags them over the window and drops them there, as a user does, and
    // lets the command run.
    bool Drop(const QList<QUrl>& urls) {
        // The answer to the drag is dropped on purpose: the drop is sent even after a refused
        // drag, so a false result shows that the drop handler refuses by itself.
        DragOver(urls);
        QMimeData data;
        data.setUrls(urls);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window.get(), &drop);
        // sendEvent returns once the handler has run; anything the handler posted to the event
        // loop runs here, before the caller looks at the table.
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }
};

// A file named at start-up and one dropped on the window go the same way:
// a database opens as File > Open opens it, a text file is imported as the
// type its name and first line suggest.
TEST_F(OpenFileTest, DatabasesOpenAndTextFilesImportByTheirKind) {
    // The first lines show how the separator is chosen. In semi.csv two semicolons beat one comma,
    // which leaves "c,d" whole; in tie.csv two of each go to the comma; in tabs.txt a single tab
    // wins over one semicolon and one comma.
    struct Case {
        std::string File;
        std::string Bytes; // "" for a database
        std::vector<std::string> Fields;
        bool Recent; // in the recent-file list afterwards
    } cases[] = {
        {"Books.pdb", "", {"Title", "Year"}, true},
        {"LOUD.PDB", "", {"Title", "Year"}, true},
        {"semi.csv", "a;b;c,d\r\n1;2;3\r\n", {"a", "b", "c,d"}, false},
        {"comma.CSV", "a,b;c\r\n1,2\r\n", {"a", "b;c"}, false},
        {"tie.csv", "a,b;c;d,e\r\n1,2,3\r\n", {"a", "b;c;d", "e"}, false},
        {"tabs.txt", "a;b\tc,d\r\n1\t2\r\n", {"a;b", "c,d"}, false},
        // What velmo export --type json writes, as velmo diff reads it too.
        {"rows.JSONL", "{\"Title\":\"Dune\",\"Year\":\"1965\"}\n", {"Title", "Year"}, false},
    };
    for (const bool dropped : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.File + (dropped ? " dropped" : " named"));
            // A new window for each case: a text file expects no recent entry even right after
            // LOUD.PDB, which leaves its path there.
            MakeWindow();
            const std::string path =
                c.Bytes.empty() ? MakeDatabase(c.File, "Books") : MakeText(c.File, c.Bytes);
            if (dropped) {
                const QList<QUrl> urls{QUrl::fromLocalFile(PathToQString(path))};
                // Checked apart from Drop, which does not report what its own drag answered.
                EXPECT_TRUE(DragOver(urls));
                EXPECT_TRUE(Drop(urls));
            } else {
                Window->OpenFile(path);
            }
            EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
            ASSERT_FALSE(Grid().isHidden());
            EXPECT_EQ(FieldNames(), c.Fields);
            EXPECT_FALSE(Doc.Modified());
            EXPECT_EQ(State->RecentFiles.Entry(0), c.Recent ? path : std::string());
        }
    }
}

TEST_F(OpenFileTest, AFileThatCannotBeOpenedLeavesTheEmptyWindowWithTheMessage) {
    const std::string gone = Dir.File("gone.pdb");
    // The name passes for a database but the bytes do not, so this fails while reading, whereas
    // gone.pdb fails because nothing was written there.
    const std::string notDatabase = MakeText("notes.pdb", "not a database at all\r\n");
    for (const std::string& path : {gone, notDatabase}) {
        SCOPED_TRACE(path);
        MakeWindow();
        Window->OpenFile(path);
        // Fatal, because the next line indexes the first box.
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_TRUE(Grid().isHidden());
        EXPECT_EQ(State->RecentFiles.Entry(0), path); // as File > Open keeps it
    }
}

// Lines without any separator are one field, read without a question.
TEST_F(OpenFileTest, TextOfOneFieldOpensWithoutAQuestion) {
    const std::string path = MakeText("one.csv", "just one field\r\nand no separator\r\n");
    Window->OpenFile(path);
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    EXPECT_FALSE(Grid().isHidden());
    // The record number column and the one field; the first line became the field name and the
    // second the only record.
    ASSERT_EQ(Doc.Table.ColCount(), 2);
    EXPECT_EQ(Doc.Table.Cells(1, 0), "just one field");
    EXPECT_EQ(Doc.Table.Cells(1, 1), "and no separator");
}

TEST_F(OpenFileTest, ADropAsksAboutUnsavedChangesFirst) {
    const std::string books = MakeDatabase("Books.pdb", "Books");
    const std::string text = MakeText("in.csv", "x,y\r\n1,2\r\n");
    for (const std::string& path : {books, text}) {
        SCOPED_TRACE(path);
        OpenTable(2, 2, "Current");
        Doc.SetModified(true);
        // Leaves only the boxes of this drop to be counted below.
        Port.Boxes.clear();
        Port.Answers = {TMsgResult::No};
        // The drop counts as accepted although No then keeps the current table: acceptance speaks
        // for the kind of file, not for the opening.
        EXPECT_TRUE(Drop({QUrl::fromLocalFile(PathToQString(path))}));
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Text,
                  "You have not saved the changes to this file and you will lose the "
                  "changes if you close this file.\rAre sure that you want to "
                  "close this file?");
        EXPECT_EQ(Doc.DatabaseName(), "Current");
        EXPECT_TRUE(Doc.Modified());
    }
}

TEST_F(OpenFileTest, OtherDropsAreRefused) {
    const std::string books = MakeDatabase("Books.pdb", "Books");
    const QUrl doc = QUrl::fromLocalFile(PathToQString(MakeText("letter.doc", "x,y\r\n1,2\r\n")));
    const QUrl bare = QUrl::fromLocalFile(PathToQString(MakeText("Books", "x,y\r\n1,2\r\n")));
    // The first two hold text that would import under a .csv name, so the name alone rules them
    // out. Books.pdb would be taken alone but not as two files at once, and the web address ends
    // in .pdb but is not a local file.
    const QList<QUrl> refused[] = {
        {doc},
        {bare},
        {QUrl::fromLocalFile(PathToQString(books)), QUrl::fromLocalFile(PathToQString(books))},
        {QUrl(QStringLiteral("https://example.org/Books.pdb"))},
        {},
    };
    for (const QList<QUrl>& urls : refused) {
        // An empty list has no urls[0] to name in the trace.
        SCOPED_TRACE(urls.size() ? urls[0].toString().toStdString() : "no file");
        EXPECT_FALSE(DragOver(urls));
        EXPECT_FALSE(Drop(urls));
        EXPECT_TRUE(Grid().isHidden());
        EXPECT_TRUE(Port.Boxes.empty());
    }
}
