#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

#include "../app/MainWindowFixture.h"

// The main window on a real X display, with xclip as the other program at
// the other end of the clipboard.
namespace {

class XClipboardTest : public MainWindowTest {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run by RunOnOwnDisplay.sh";
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        if (Owner_.state() != QProcess::NotRunning) {
            Owner_.kill();
            Owner_.waitForFinished();
        }
        MainWindowTest::TearDown();
    }

    // What another program reads from the clipboard as target.
    static QByteArray Read(const char* target) {
        QProcess xclip;
        xclip.start("xclip", {"-selection", "clipboard", "-o", "-t", target});
        // The window answers xclip's request from its event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000))
            << target;
        EXPECT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().constData();
        return xclip.readAllStandardOutput();
    }

    // Another program takes the clipboard with bytes as UTF-8 text.
    void Offer(const QByteArray& bytes) {
        Own("UTF8_STRING", bytes);
        const QString text = QString::fromUtf8(bytes);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == text; }, 10000));
    }
    // ... or as HTML (xclip offers one type at a time).
    void OfferHtml(const QByteArray& bytes) {
        Own("text/html", bytes);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QClipboard* clipboard = QGuiApplication::clipboard();
                return !clipboard->ownsClipboard() && clipboard->mimeData() &&
                       clipboard->mimeData()->hasHtml();
            },
            10000));
    }

    // ... or a text too large to compare, held as soon as the window sees it.
    void OfferLarge(const QByteArray& bytes) {
        if (Owner_.state() != QProcess::NotRunning) {
            Owner_.kill();
            Owner_.waitForFinished();
        }
        QFile file(QString::fromStdString(Dir.File("large.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        Owner_.start("xclip", {"-selection", "clipboard", "-i", "-quiet", "-t", "UTF8_STRING",
                               file.fileName()});
        ASSERT_TRUE(Owner_.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QClipboard* clipboard = QGuiApplication::clipboard();
                return !clipboard->ownsClipboard() && clipboard->mimeData() &&
                       clipboard->mimeData()->hasText();
            },
            60000));
    }

private:
    void Own(const char* target, const QByteArray& bytes) {
        Owner_.start("xclip", {"-selection", "clipboard", "-i", "-quiet", "-t", target});
        ASSERT_TRUE(Owner_.waitForStarted());
        Owner_.write(bytes);
        Owner_.closeWriteChannel();
    }

    QProcess Owner_; // xclip while it holds the clipboard
};

} // namespace

TEST_F(XClipboardTest, ARangeGoesOutAsTextAndAsATable) {
    OpenTable(3, 3);
    Doc.Table.SetCell(1, 1, "Name");
    Doc.Table.SetCell(2, 1, "Note");
    Doc.Table.SetCell(1, 2, "caf\xE9 \x80");
    Doc.Table.SetCell(2, 2, "two\r\nlines");
    Doc.Table.SetCell(1, 3, "say \"hi\"");
    Doc.Table.SetCell(2, 3, "a\tb");
    Doc.Table.SetCell(3, 3, "not in the range");
    Select(1, 1, 2, 3);
    Key(Qt::Key_C, Qt::ControlModifier);

    EXPECT_EQ(Read("UTF8_STRING"), QByteArray("Name\tNote\n"
                                              "caf\xC3\xA9 \xE2\x82\xAC\t\"two\r\nlines\"\n"
                                              "\"say \"\"hi\"\"\"\t\"a\tb\"\n"));
    const QByteArray html = Read("text/html");
    EXPECT_TRUE(html.contains("<tr><td>caf\xC3\xA9 \xE2\x82\xAC</td><td>two<br>lines</td></tr>"))
        << html.constData();
    EXPECT_FALSE(html.contains("not in the range"));
    EXPECT_FALSE(Doc.Modified());
}

TEST_F(XClipboardTest, OfficeSuiteTextIsPastedAsABlockAndUndoneAsOneStep) {
    OpenTable(3, 3);
    Doc.Table.SetCell(3, 3, "keep");
    // Two columns by three rows, CR LF line ends, a quoted cell holding a
    // line break, doubled quotes, characters inside and outside code page
    // 1252, a line break after the last row.
    Offer("Ann\t\"two\r\nlines\"\r\n"
          "\"say \"\"hi\"\"\"\tcaf\xC3\xA9 \xE2\x82\xAC \xCE\xA9\r\n"
          "left\tout\r\n");
    SetCurrent(2, 2);
    Key(Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(Cell(2, 2), "Ann");
    EXPECT_EQ(Cell(3, 2), "two\r\nlines");
    EXPECT_EQ(Cell(2, 3), "say \"hi\"");
    EXPECT_EQ(Cell(3, 3), "caf\xE9 \x80 ?");
    EXPECT_EQ(Cell(1, 2), "");
    EXPECT_TRUE(Doc.Modified());
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "2 cells did not fit into the table and were left out.");

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(2, 2), "");
    EXPECT_EQ(Cell(3, 3), "keep");
    EXPECT_FALSE(Doc.Modified());
}

// Our own copy comes back from the toolkit, not from the server, whole:
// blanks, tabs and line breaks in cells as they were.
TEST_F(XClipboardTest, OwnCopyIsPastedAsItWas) {
    OpenTable(3, 3);
    Doc.Table.SetCell(1, 1, "  pad  ");
    Doc.Table.SetCell(2, 1, "a\tb");
    Doc.Table.SetCell(1, 2, "two\r\nlines");
    Doc.Table.SetCell(2, 2, "caf\xE9");
    Select(1, 1, 2, 2);
    Key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
    SetCurrent(2, 1);
    Key(Qt::Key_Down); // the range left, on its corner
    QElapsedTimer timer;
    timer.start();
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_LT(timer.elapsed(), 2000); // no answer awaited from ourselves
    EXPECT_EQ(Cell(2, 2), "  pad  ");
    EXPECT_EQ(Cell(3, 2), "a\tb");
    EXPECT_EQ(Cell(2, 3), "two\r\nlines");
    EXPECT_EQ(Cell(3, 3), "caf\xE9");
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
}

// An office suite's table through its HTML: the line break and the quotes
// its plain text loses arrive, the spanned cell keeps the next one in place.
TEST_F(XClipboardTest, AnOfficeSuitesTableArrivesThroughItsHtml) {
    OpenTable(3, 3);
    OfferHtml("<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
              "charset=utf-8\"/></head><body>\n<table cellspacing=\"0\" border=\"0\">\n"
              "\t<tr>\n\t\t<td height=\"34\" align=\"left\">two<br>lines</td>\n"
              "\t\t<td align=\"left\">&quot;quoted&quot;</td>\n"
              "\t\t<td align=\"left\">caf\xC3\xA9 \xCE\xA9</td>\n\t</tr>\n"
              "\t<tr>\n\t\t<td colspan=2 height=\"18\" align=\"left\">wide</td>\n"
              "\t\t<td align=\"left\">end</td>\n\t</tr>\n</table>\n</body></html>\n");
    SetCurrent(1, 1);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 1), "two\r\nlines");
    EXPECT_EQ(Cell(2, 1), "\"quoted\"");
    EXPECT_EQ(Cell(3, 1), "caf\xE9 ?");
    EXPECT_EQ(Cell(1, 2), "wide");
    EXPECT_EQ(Cell(2, 2), "");
    EXPECT_EQ(Cell(3, 2), "end");
    EXPECT_TRUE(Port.Boxes.empty());
}

// Blanks that a reader ignoring style sheets would fold go out as &nbsp;, a
// tab as it stands; the plain text keeps every cell exactly.
TEST_F(XClipboardTest, BlanksOfARangeSurviveInItsHtml) {
    OpenTable(3, 1);
    Doc.Table.SetCell(1, 1, "  pad  ");
    Doc.Table.SetCell(2, 1, "a\tb");
    Doc.Table.SetCell(3, 1, "a  b c");
    Select(1, 1, 3, 1);
    Key(Qt::Key_C, Qt::ControlModifier);
    const QByteArray html = Read("text/html");
    EXPECT_TRUE(html.contains("<tr><td>&nbsp;&nbsp;pad&nbsp;&nbsp;</td><td>a\tb</td>"
                              "<td>a&nbsp;&nbsp;b c</td></tr>"))
        << html.constData();
    EXPECT_EQ(Read("UTF8_STRING"), QByteArray("  pad  \t\"a\tb\"\ta  b c\n"));
}

// Not a test of its own: bench/huge-paste.sh runs it for its figures. Another
// program holds VELMO_FLOOD_MIB MiB of text; Paste Cell and Ctrl+V take
// it, each said with its time and the process's peak memory so far.
TEST_F(XClipboardTest, DISABLED_HugeClipboard) {
    const int mib = qEnvironmentVariableIntValue("VELMO_FLOOD_MIB");
    ASSERT_GT(mib, 0) << "VELMO_FLOOD_MIB";
    OpenTable(20, 5000);
    auto peakMb = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0LL;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
        return 0LL;
    };
    auto measure = [&](const char* what, const std::function<void()>& run) {
        QElapsedTimer timer;
        timer.start();
        run();
        std::printf("%s of %d MiB: %lld ms, peak RSS %lld MB\n", what, mib,
                    static_cast<long long>(timer.elapsed()), peakMb());
    };
    // One line: a cell.
    OfferLarge(QByteArray(static_cast<qsizetype>(mib) << 20, 'x'));
    SetCurrent(1, 1);
    measure("Paste Cell (F10)", [&] { Window->PasteCell(); });
    EXPECT_EQ(Cell(1, 1).size(), kPastedCellLimit);
    SetCurrent(2, 1);
    measure("Ctrl+V of one line", [&] { Key(Qt::Key_V, Qt::ControlModifier); });
    EXPECT_EQ(Cell(2, 1).size(), kPastedCellLimit);
    // Rows of cells: a block.
    QByteArray rows;
    rows.reserve(static_cast<qsizetype>(mib) << 20);
    while (rows.size() < (static_cast<qsizetype>(mib) << 20))
        rows += "abc\tdef\tghi\tjkl\n";
    OfferLarge(rows);
    rows.clear();
    SetCurrent(1, 1);
    measure("Ctrl+V of rows", [&] { Key(Qt::Key_V, Qt::ControlModifier); });
    EXPECT_EQ(Cell(4, 5000), "jkl");
    ASSERT_EQ(Port.Boxes.size(), 1u);
    std::printf("  %s\n", Port.Boxes[0].Text.c_str());
}
