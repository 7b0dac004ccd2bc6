#include <QClipboard>
#include <QFile>
#include <QMimeData>

#include "MainWindowFixture.h"

// Ctrl+V and Paste Cell with what other programs put on the clipboard:
// both flavours of an office suite, one cell over a selection, floods.
namespace {

using TRows = std::vector<std::vector<std::string>>;

QByteArray ReadData(const char* name) {
    QFile file(QStringLiteral(VELMO_TEST_DATA "/clipboard/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

class ClipboardPasteTest : public MainWindowTest {
protected:
    void Open(int fields = 4, int records = 5) {
        OpenTable(fields, records);
        for (int c = 1; c <= fields; ++c)
            for (int r = 1; r <= records; ++r)
                Doc.Table.SetCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
        Window->SetTableOpen(true);
    }
    // Another program's flavours, as bytes.
    static void Offer(const QByteArray& text, const QByteArray& html = QByteArray()) {
        auto* data = new QMimeData;
        if (!text.isNull())
            data->setData(QStringLiteral("text/plain"), text);
        if (!html.isNull())
            data->setData(QStringLiteral("text/html"), html);
        QGuiApplication::clipboard()->setMimeData(data);
    }
    TRows Block(int c, int r, int cols, int rows) {
        TRows out(rows);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                out[i].push_back(Cell(c + j, r + i));
        return out;
    }
};

} // namespace

// Captured from LibreOffice Calc 7.4: its plain text turns the tab and the
// line break into blanks, its HTML folds the padding blanks; together they
// give every cell as it was.
TEST_F(ClipboardPasteTest, CalcsCellsArriveExactly) {
    Open();
    SetCurrent(2, 2);
    Offer(ReadData("calc-range.txt"), ReadData("calc-range.html"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(
        Block(2, 2, 3, 3),
        (TRows{{"  pad  ", "a\tb", "two\r\nlines"}, {"say \"hi\"", "", "x"}, {"wide", "", "end"}}));
    EXPECT_EQ(Cell(1, 2), "c1r2");
    EXPECT_TRUE(Port.Boxes.empty());

    SetCurrent(1, 5);
    Offer(ReadData("calc-cell.txt"), ReadData("calc-cell.html"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 5), "  pad  ");
    EXPECT_EQ(Cell(2, 5), "c2r5");
}

TEST_F(ClipboardPasteTest, OneCellFillsTheSelectedRangeAsOneStep) {
    const struct {
        const char* Name;
        QByteArray Text, Html;
        std::string Fill;
    } cases[] = {
        {"one line", "new", QByteArray(), "new"},
        {"one line and its line break", "new\r\n", QByteArray(), "new"},
        {"a table of one cell", "new\n", "<table><tr><td>new</td></tr></table>", "new"},
        {"longer than a cell keeps", QByteArray(300, 'f'), QByteArray(), std::string(199, 'f')},
    };
    for (const auto& c : cases) {
        Open();
        Select(2, 2, 3, 4);
        Offer(c.Text, c.Html);
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Block(1, 1, 4, 5), (TRows{{"c1r1", "c2r1", "c3r1", "c4r1"},
                                            {"c1r2", c.Fill, c.Fill, "c4r2"},
                                            {"c1r3", c.Fill, c.Fill, "c4r3"},
                                            {"c1r4", c.Fill, c.Fill, "c4r4"},
                                            {"c1r5", "c2r5", "c3r5", "c4r5"}}))
            << c.Name;
        EXPECT_EQ(Grid().SelectedRange(), (TCellRange{2, 2, 3, 4})) << c.Name;
        EXPECT_EQ(Action("Undo1")->text(), QStringLiteral("&Undo Paste")) << c.Name;
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Block(2, 2, 2, 3), (TRows{{"c2r2", "c3r2"}, {"c2r3", "c3r3"}, {"c2r4", "c3r4"}}))
            << c.Name;
        EXPECT_FALSE(Doc.Modified()) << c.Name;
    }
}

TEST_F(ClipboardPasteTest, ABlockPastesAtTheSelectedRangesFirstCell) {
    Open();
    Select(2, 2, 3, 3); // the current cell is its bottom right one now
    ASSERT_EQ(Doc.Table.Col(), 3);
    Offer("a\tb\nc\td\n");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Block(2, 2, 3, 3),
              (TRows{{"a", "b", "c4r2"}, {"c", "d", "c4r3"}, {"c2r4", "c3r4", "c4r4"}}));
    EXPECT_EQ(Grid().SelectedRange(), (TCellRange{2, 2, 3, 3}));
}

// A cell takes at most 64 KiB of the clipboard, however much it holds.
TEST_F(ClipboardPasteTest, AHugeClipboardFillsOneCellWithItsStart) {
    Open();
    const QByteArray huge = "\xC3\xA9\t" + QByteArray(200 * 1024, 'h');
    const std::string start = "\xE9\t" + std::string(kPastedCellLimit - 2, 'h');
    Offer(huge);
    SetCurrent(1, 1);
    QTest::keyClick(Window.get(), Qt::Key_F10);
    EXPECT_EQ(Cell(1, 1), start);

    const QByteArray line = QByteArray(200 * 1024, 'v');
    Offer(line, "<table><tr><td>" + line + "</td></tr></table>");
    SetCurrent(2, 1);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(2, 1), std::string(kPastedCellLimit, 'v'));

    // Ctrl+V in the cell's editor too.
    SetCurrent(3, 1);
    Key(Qt::Key_F2);
    ASSERT_NE(Grid().Editor(), nullptr);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_Return);
    EXPECT_EQ(Cell(3, 1), "c3r1" + std::string(kPastedCellLimit - 4, 'v'));
}

// 20000 rows of 20 cells as HTML, as a browser's copy of a long page
// offers it: 5000 rows fit, the rest is counted as left out.
TEST_F(ClipboardPasteTest, AHugeHtmlTableFillsTheTableAndCountsTheRest) {
    Open(20, 5000);
    QByteArray html = "<table>";
    for (int r = 0; r < 20000; ++r) {
        html += "<tr>";
        for (int c = 0; c < 20; ++c)
            html += "<td>r" + QByteArray::number(r) + "</td>";
        html += "</tr>";
    }
    html += "</table>";
    Offer(QByteArray(), html);
    SetCurrent(1, 1);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(20, 5000), "r4999");
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "300000 cells did not fit into the table and were left out.");
}
