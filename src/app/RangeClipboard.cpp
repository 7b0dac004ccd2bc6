#include "app/RangeClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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
