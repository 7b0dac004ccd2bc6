// The main window's caption and status bar texts.

#include "app/MainWindow.h"

#include <QFileInfo>
#include <QStatusBar>
#include <QTime>

#include "files/AnsiText.h"
#include "widgets/ElidedLabel.h"
#include "widgets/SpokenNote.h"

namespace {
// Builds the window's caption and the texts of its status bar from the document. RefreshStatus
// first narrows a too wide current column and then calls ShowStatus, which only reads the table.
// StripTimeZone works on a format string alone.
const int kMaxCurrentColumnWidth = 240;
} // namespace

// "HH:mm:ss t" becomes "HH:mm:ss", and "t HH:mm" becomes "HH:mm". A 't' between single quotes is
// literal text and stays; a doubled quote flips the state twice and so changes nothing.
QString StripTimeZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch == QLatin1Char('\'')) {
            quoted = !quoted;
            out += ch;
            continue;
        }
        if (quoted || ch != QLatin1Char('t')) {
            out += ch;
            continue;
        }
        // A run such as "tttt" is one zone field and goes as a whole.
        while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
            ++i;
        // Drop the blanks that set the zone apart from the rest.
        if (!out.isEmpty() && out.back().isSpace()) {
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
        } else {
            // With no blanks before the zone, those after it go instead; dropping both sides would
            // join the neighbours.
            while (i + 1 < format.size() && format.at(i + 1).isSpace())
                ++i;
        }
    }
    return out.trimmed();
}

void TMainWindow::RefreshStatus() {
    TCellTable& t = Doc.Table;
    const int col = t.Col();
    // The current column may lie outside the table, so it is checked before its width is read.
    if (col >= 0 && col < t.ColCount() && t.ColWidths(col) > kMaxCurrentColumnWidth)
        t.SetColWidth(col, kMaxCurrentColumnWidth);
    ShowStatus();
}

void TMainWindow::ShowStatus() {
    const TCellTable& t = Doc.Table;
    const int col = t.Col(), row = t.Row();
    if (Doc.DatabaseName().empty()) {
        setWindowTitle(QStringLiteral("Velmo-PC "));
        return;
    }
    const QString view = Doc.ReadOnly() ? QStringLiteral(" [read-only]") : QString();
    setWindowTitle(QStringLiteral("Velmo-PC  - ") + FromAnsi(Doc.DatabaseName()) + view);
    const TBrokenDownTime d = BreakDown(Doc.DatabaseDate());
    StatusPanels_[1]->setText(
        QLocale::system().toString(QTime(d.Hour, d.Minute, d.Second, d.Millisecond), TimeFormat_));
    // The folders give way before the file name and the mark.
    const QString path = PathToQString(Doc.FileName());
    const QString mark =
        view + QLatin1Char(' ') + (Doc.Modified() ? QStringLiteral(" +") : QString());
    // The number is the length of the tail to keep: "list.pdb" with the mark "  +" gives 8 + 3 =
    // 11. The cast is unchecked, so panel 2 must be a TElidedLabel.
    static_cast<TElidedLabel*>(StatusPanels_[2])
        ->SetFullText(path + mark,
                      static_cast<int>(QFileInfo(path).fileName().size() + mark.size()));
    // Row 0 and column 0 are not counted: a table of 11 rows shows "of 10".
    StatusPanels_[0]->setText(QStringLiteral("Row %1 of %2   Col %3 of %4")
                                  .arg(row)
                                  .arg(t.RowCount() - 1)
                                  .arg(col)
                                  .arg(t.ColCount() - 1));
}

void TMainWindow::SayResult(const QString& text) {
    StatusBar_->showMessage(text, 10000);
    SpokenNote_->Say(text);
}
