/*
 * Feeds raw bytes to the import preview dialog and checks what it shows and hands on. Load fills
 * the grid, the notes and the state of OK, and each changed choice has the same bytes read again.
 * Ask shows the dialog modally, so its window size is measured from a timer while it is open. The
 * last test passes the dialog's choices to a real import and compares the resulting table with the
 * grid that was shown.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "FakeUserPort.h"
#include "TempDir.h"
#include "dialogs/ImportPreviewDialog.h"
#include "files/AnsiText.h"

namespace {
using TRows = std::vector<std::vector<std::string>>;

// The grid as text: the header, then each row; cells joined by '|'.
std::vector<std::string> Shown(const TImportPreviewDialog& d) {
    std::vector<std::string> lines;
    std::string head;
    // Each column must have a header item, whereas a missing body item counts as an empty text. A
    // grid without columns still gives one empty line for the header.
    for (int c = 0; c < d.Preview->columnCount(); ++c)
        head += (c ? "|" : "") + d.Preview->horizontalHeaderItem(c)->text().toStdString();
    lines.push_back(head);
    for (int r = 0; r < d.Preview->rowCount(); ++r) {
        std::string line;
        for (int c = 0; c < d.Preview->columnCount(); ++c) {
            const QTableWidgetItem* item = d.Preview->item(r, c);
            line += (c ? "|" : "") + (item ? item->text().toStdString() : std::string());
        }
        lines.push_back(line);
    }
    return lines;
}

// OK is disabled while the bytes cannot be read with the current choices, so this tells whether an
// import could start.
bool OkEnabled(const TImportPreviewDialog& d) {
    return d.Buttons->button(QDialogButtonBox::Ok)->isEnabled();
}

TEST(ImportPreviewDialogTest, EveryChoiceReadsThePreviewAgain) {
    TImportPreviewDialog d;
    // Two separators equally good: nothing preselected can be right.
    d.Load("name;note,x\nAnn;caf\xC3\xA9,1\n");
    EXPECT_FALSE(OkEnabled(d));
    EXPECT_EQ(d.L_Notes->text().toStdString(),
              "Cannot be read so: cannot tell the separator (comma gives 2 fields a record, "
              "semicolon 2).");

    // The semicolon leaves the comma as plain text, so the first line gives the fields "name" and
    // "note,x".
    d.C_Separator->setCurrentText("Semicolon");
    EXPECT_TRUE(OkEnabled(d));
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"name|note,x", "Ann|caf\xC3\xA9,1"}));
    EXPECT_EQ(d.L_Notes->text().toStdString(), "Everything fits the table.");

    // Without a header line the fields are numbered and the old header becomes the first record,
    // one row more than before.
    d.CB_Header->setChecked(false);
    EXPECT_EQ(Shown(d),
              (std::vector<std::string>{"Field 1|Field 2", "name|note,x", "Ann|caf\xC3\xA9,1"}));

    // The two bytes C3 A9 are one e acute in UTF-8 but two characters in code page 1252, which
    // come out as four bytes when written as UTF-8 again.
    d.C_Encoding->setCurrentText("Code page 1252 (Western European)");
    EXPECT_EQ(Shown(d).back(), "Ann|caf\xC3\x83\xC2\xA9,1");

    const TTextChoices c = d.Choices();
    EXPECT_EQ(c.Separator, ';');
    EXPECT_EQ(c.Charset, TTextCharset::Cp1252);
    EXPECT_EQ(c.Header, false);
    EXPECT_EQ(c.EditorQuoting, false);
}

TEST(ImportPreviewDialogTest, QuotingAndWhatDoesNotFit) {
    TImportPreviewDialog d;
    d.Load("\"a\",\"b\"\r\n\"x\"\"y\",\"z\"\r\n");
    EXPECT_EQ(d.C_Quoting->currentText(), "Standard");
    // Standard quoting reads the doubled quote inside the field as one quote: x""y becomes x"y.
    EXPECT_EQ(Shown(d).back(), "x\"y|z");
    d.C_Quoting->setCurrentText("As the editor's own types");
    // The same bytes under the other rule keep a second quote, after the y, so the choice visibly
    // changes the data.
    EXPECT_EQ(Shown(d).back(), "x\"y\"|z");
    d.C_Separator->setCurrentText("Pipe"); // the editor has no such type
    EXPECT_FALSE(d.C_Quoting->isEnabled());

    // One header line and 5003 records, the first of them 250 characters long: 5003 - 5000 gives
    // the 3 left out, and the long one is the single text cut to 199.
    std::string many = "a\n";
    for (int r = 0; r < 5003; ++r)
        many += std::string(r == 0 ? 250 : 1, 'x') + "\n";
    d.Load(many);
    // The grid shows just the first 20 records, while the notes count over the whole text.
    EXPECT_EQ(d.Preview->rowCount(), 20);
    EXPECT_EQ(d.L_Notes->text().toStdString(),
              "3 records after the 5000th left out.\n1 text cut to 199 characters.");
    // A screen reader hears them with OK.
    EXPECT_EQ(d.Buttons->button(QDialogButtonBox::Ok)->accessibleDescription(), d.L_Notes->text());
    // Each choice is reached by keys, named by its label.
    EXPECT_EQ(d.L_Encoding->buddy(), d.C_Encoding);
    EXPECT_EQ(d.L_Separator->buddy(), d.C_Separator);
    EXPECT_EQ(d.L_Quoting->buddy(), d.C_Quoting);
    EXPECT_EQ(d.L_Preview->buddy(), d.Preview);
}

// The window opens as large as its table wants, as far as the screen
// allows, over the middle of the window it belongs to.
TEST(ImportPreviewDialogTest, OpensSizedForItsTableOverItsParent) {
    QWidget parent;
    parent.setGeometry(300, 200, 400, 300); // off the screen's middle
    parent.show();
    // The parent's frame position is compared later, so the window must really be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Builds four equal lines, each field being one letter repeated: 3 fields of width 12 start
    // with twelve a's, a comma and twelve b's.
    auto lines = [](int fields, int width, char separator) {
        std::string text;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < fields; ++c)
                text += std::string(static_cast<std::size_t>(width), static_cast<char>('a' + c)) +
                        (c + 1 < fields ? separator : '\n');
        return text;
    };
    // The second case joins four comma lines and four semicolon lines, so neither separator fits
    // them all. The third needs 12 x 60 = 720 characters a line before separators.
    const struct {
        const char* What;
        std::string Bytes;
        bool Whole; // every field and record in sight, the window over the parent's middle
    } cases[] = {
        {"a small table", lines(3, 12, ','), true},
        {"no separator told yet: room for the lines", lines(2, 30, ',') + lines(2, 30, ';'), true},
        {"wider than the screen", lines(12, 60, ','), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TImportPreviewDialog d(&parent);
        QRect frame, area;
        bool columnsShown = false, rowsShown = false;
        int lineWidth = 0;
        // Ask does not return until the dialog closes, so the shot runs inside it, copies the
        // measurements out and then rejects; without reject the test would hang.
        QTimer::singleShot(0, &d, [&] {
            frame = d.frameGeometry();
            area = d.screen()->availableGeometry();
            const QWidget* view = d.Preview->viewport();
            columnsShown = d.Preview->horizontalHeader()->length() <= view->width();
            rowsShown = d.Preview->verticalHeader()->length() <= view->height();
            lineWidth = view->width();
            d.reject();
        });
        EXPECT_FALSE(d.Ask(c.Bytes));
        EXPECT_TRUE(area.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // A table too wide for the screen only has to keep its window within the available area.
        if (!c.Whole)
            continue;
        EXPECT_TRUE(columnsShown);
        EXPECT_TRUE(rowsShown);
        // One pixel either way is allowed because QRect::center() rounds to whole pixels.
        const QPoint off = frame.center() - parent.frameGeometry().center();
        EXPECT_LE(std::abs(off.x()), 1);
        EXPECT_LE(std::abs(off.y()), 1);
        // No columns means no separator was told; the view must then have room for about 60
        // average characters, close to the 61 of each line.
        if (d.Preview->columnCount() == 0) {
            EXPECT_GE(lineWidth, 60 * d.fontMetrics().averageCharWidth());
        }
    }
}

// OK imports what the preview showed.
TEST(ImportPreviewDialogTest, OkImportsWhatItShows) {
    TTempDir dir;
    const std::string path = dir.File("list.csv");
    // The last record ends in a semicolon, so an empty field is compared too.
    WriteFileBytes(path, "name;note,x\nAnn;caf\xC3\xA9,1\nBob;\n");
    TImportPreviewDialog d;
    std::vector<std::string> shown;
    // Plays the user's part: it loads the bytes the import hands over, picks the separator and
    // keeps a copy of the grid before returning the choices.
    const TImportPreviewer previewer = [&](const std::string&, const std::string& bytes) {
        d.Load(bytes);
        d.C_Separator->setCurrentText("Semicolon");
        shown = Shown(d);
        return std::optional<TTextChoices>(d.Choices());
    };
    TDocument doc;
    TFakeUserPort port;
    TFakeMainHooks hooks;
    ASSERT_TRUE(ImportThroughPreview(doc, port, hooks, path, previewer)) << port.LastText();
    std::vector<std::string> imported;
    // Row 0 holds the field names and so lines up with the grid's header line. Column 0 is
    // skipped, as the grid has no counterpart for it, and FromAnsi turns the stored code page 1252
    // text into Unicode for the comparison.
    for (int r = 0; r < doc.Table.RowCount(); ++r) {
        std::string line;
        for (int c = 1; c < doc.Table.ColCount(); ++c)
            line += (c > 1 ? "|" : "") + FromAnsi(doc.Table.Cells(c, r)).toStdString();
        imported.push_back(line);
    }
    EXPECT_EQ(imported, shown);
    EXPECT_TRUE(port.Boxes.empty()) << port.LastText();

    // Cancel leaves the table.
    const TImportPreviewer cancel = [](const std::string&, const std::string&) {
        // An empty optional stands for Cancel.
        return std::optional<TTextChoices>();
    };
    EXPECT_FALSE(ImportThroughPreview(doc, port, hooks, path, cancel));
    // Still the header and two records of the first import.
    EXPECT_EQ(doc.Table.RowCount(), 3);
}
} // namespace
