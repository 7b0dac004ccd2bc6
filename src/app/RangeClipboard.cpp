#include "app/RangeClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

void PutRangeOnClipboard(const TCellTable& t, const TCellRange& range) {
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(RangeToText(t, range)));
    data->setHtml(QString::fromUtf8(RangeToHtml(t, range)));
    QGuiApplication::clipboard()->setMimeData(data);
}

std::optional<std::string> ClipboardTextUtf8() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text().toStdString();
}

namespace {

// Qt's HTML reader puts every outer table straight under the root frame; an
// inner one lies in a table's cell, after its outer one.
QTextTable* FirstTable(QTextFrame* root) {
    for (QTextFrame* child : root->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(child))
            return table;
    return nullptr;
}

QString CellText(const QTextTableCell& cell) {
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText(); // paragraphs end in U+2029, <br> is U+2028
    // One line break at the end shows no line (an office suite writes an
    // empty cell as a lone <br>); a second one is a line of its own.
    if (!text.isEmpty() &&
        (text.back() == QChar::ParagraphSeparator || text.back() == QChar::LineSeparator))
        text.chop(1);
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

} // namespace

std::optional<TTextBlock> ReadHtmlTable(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    QTextTable* table = FirstTable(document.rootFrame());
    if (!table || table->rows() == 0 || table->columns() == 0)
        return std::nullopt;
    // Written out as copied text, every cell quoted, and read back by the
    // one reader of pasted blocks, which keeps its limits and its bookkeeping.
    QString text;
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            const bool first = cell.row() == r && cell.column() == c;
            QString value = first ? CellText(cell) : QString();
            value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            if (c > 0)
                text += QLatin1Char('\t');
            text += QLatin1Char('"') + value + QLatin1Char('"');
        }
        text += QLatin1Char('\n');
    }
    return ReadRangeText(text.toStdString());
}

std::optional<TTextBlock> ClipboardTable() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasHtml())
        return std::nullopt;
    return ReadHtmlTable(data->html());
}
