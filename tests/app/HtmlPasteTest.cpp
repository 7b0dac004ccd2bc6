/*
 * Tests what Ctrl+V writes into the grid for different clipboard contents, through the real main
 * window and the application's clipboard. Cells are first named after their positions, so those
 * the paste should not reach are known by their old text. The current cell and the clipboard must
 * be set before the key is sent, since the paste starts at the one and reads the other.
 */
#include <QClipboard>
#include <QMimeData>

#include "MainWindowFixture.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// A block of four rows as an office suite's spreadsheet puts it on the
// clipboard: a line break, quotes, entities, characters outside code page
// 1252, a cell spanning two columns, empty cells written as a lone <br>.
const char kOfficeHtml[] = R"(<!DOCTYPE html>
<html>
<head>
	<meta http-equiv="content-type" content="text/html; charset=utf-8"/>
	<title></title>
	<style type="text/css">
		body,div,table,thead,tbody,tfoot,tr,th,td,p { font-family:"DejaVu Sans"; font-size:x-small }
	</style>
</head>
<body>
<table cellspacing="0" border="0">
	<colgroup span="3" width="89"></colgroup>
	<tr>
		<td height="18" align="left">Name</td>
		<td align="left">Note</td>
		<td align="right" sdval="12" sdnum="1033;">12</td>
	</tr>
	<tr>
		<td height="34" align="left">two<br>lines</td>
		<td align="left">&quot;quoted&quot; &amp; &lt;b&gt;</td>
		<td align="left">café € Ω</td>
	</tr>
	<tr>
		<td colspan=2 height="18" align="left">wide</td>
		<td align="left">end</td>
	</tr>
	<tr>
		<td height="18" align="left"><br></td>
		<td align="left">b</td>
		<td align="left"><br></td>
	</tr>
</table>
</body>
</html>
)";
// What the same suite offers as plain text beside it.
const char kOfficeText[] = "Name\tNote\t12\n"
                           "two lines\t\"quoted\" & <b>\tcaf\xC3\xA9 \xE2\x82\xAC \xCE\xA9\n"
                           "wide\t\tend\n"
                           "\tb\t\n";
// Row 2 tells the two sources apart: the HTML gives a CR LF between "two" and "lines", the plain
// text a space. é and € are the single bytes E9 and 80 of code page 1252, and Ω, which it lacks,
// becomes a question mark. The colspan=2 cell leaves its second column empty.
const TRows kOfficeCells = {{"Name", "Note", "12"},
                            {"two\r\nlines", "\"quoted\" & <b>", "caf\xE9 \x80 ?"},
                            {"wide", "", "end"},
                            {"", "b", ""}};

class HtmlPasteTest : public MainWindowTest {
protected:
    void Open() {
        OpenTable(4, 5);
        for (int c = 1; c <= 4; ++c)
            for (int r = 1; r <= 5; ++r)
                Doc.Table.SetCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
        Window->SetTableOpen(true);
    }
    // A null string leaves its format off the clipboard altogether. The clipboard takes ownership
    // of the data, so it is not deleted here.
    static void Offer(const QString& html, const QString& text) {
        auto* data = new QMimeData;
        if (!text.isNull())
            data->setText(text);
        if (!html.isNull())
            data->setHtml(html);
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // Cells (c, r) .. (c + cols - 1, r + rows - 1).
    TRows Block(int c, int r, int cols, int rows) {
        TRows out(rows);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                out[i].push_back(Cell(c + j, r + i));
        return out;
    }
};

} // namespace

TEST_F(HtmlPasteTest, TheHtmlTableIsPastedWhereTheClipboardOffersOne) {
    Open();
    SetCurrent(2, 2);
    Offer(QString::fromUtf8(kOfficeHtml), QString::fromUtf8(kOfficeText));
    Key(Qt::Key_V, Qt::ControlModifier);
    // Three columns and four rows from (2, 2) end at (4, 5), the last cell of the table, so the
    // block just fits.
    EXPECT_EQ(Block(2, 2, 3, 4), kOfficeCells);
    EXPECT_EQ(Grid().SelectedRange(), (TCellRange{2, 2, 4, 5}));
    EXPECT_EQ(Cell(1, 2), "c1r2");
    EXPECT_TRUE(Port.Boxes.empty());
    // The paste had put the two-line text in (2, 3); a single undo must bring the old text back.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(2, 3), "c2r3");
}

TEST_F(HtmlPasteTest, PlainTextStaysTheFallback) {
    // The third column shows where a paste stopped: "a\tb\t" blanks c3r1 as an empty third cell,
    // while "a\t\nb\t\n" has two cells a line and leaves c3r1 and c3r2 alone.
    const struct {
        const char* Name;
        QString Html, Text;
        TRows Cells; // from (1, 1)
    } cases[] = {
        {"no HTML", QString(), QStringLiteral("a\tb\n"), {{"a", "b", "c3r1"}}},
        {"HTML without a table",
         QStringLiteral("<p>a b</p>"),
         QStringLiteral("a\tb"),
         {{"a", "b", "c3r1"}}},
        {"a trailing tab: an empty last cell",
         QString(),
         QStringLiteral("a\tb\t"),
         {{"a", "b", ""}}},
        {"a trailing tab before the line break",
         QString(),
         QStringLiteral("a\t\nb\t\n"),
         {{"a", "", "c3r1"}, {"b", "", "c3r2"}}},
        {"one HTML cell goes in whole",
         QStringLiteral("<table><tr><td>x y</td></tr></table>"),
         QStringLiteral("x y"),
         {{"x y", "c2r1", "c3r1"}}},
    };
    for (const auto& c : cases) {
        // The cases share one window, so the cells are refilled to clear away the previous paste.
        Open();
        SetCurrent(1, 1);
        Offer(c.Html, c.Text);
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Block(1, 1, 3, static_cast<int>(c.Cells.size())), c.Cells) << c.Name;
    }
}

// What the editor copies it pastes back unchanged, blanks included, though
// the paste reads its HTML now.
TEST_F(HtmlPasteTest, ACopiedRangePastesBackAsItWas) {
    Open();
    Doc.Table.SetCell(1, 1, " lead  and   runs ");
    Doc.Table.SetCell(2, 1, "two\r\nlines");
    Doc.Table.SetCell(1, 2, "<b>&amp;\"");
    Doc.Table.SetCell(2, 2, "");
    Window->SetTableOpen(true);
    const TRows copied = Block(1, 1, 2, 2);
    Select(1, 1, 2, 2);
    Key(Qt::Key_C, Qt::ControlModifier);
    // Without HTML here the paste would fall back on the plain text and the test would miss the
    // HTML path.
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasHtml());
    SetCurrent(3, 3);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Block(3, 3, 2, 2), copied);
}
