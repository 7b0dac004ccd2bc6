#pragma once

#include <QByteArray>
#include <QMimeData>
#include <optional>

#include "document/CellRange.h"
#include "document/PasteSource.h"

// The system clipboard's side of cell ranges.

// What a copied range offers: its text as spreadsheets exchange it
// (text/plain, made at the copy, which keeps the cells as they were), and
// an HTML table of the same cells (text/html), made from that text only
// when a program asks for it.
class TRangeMimeData : public QMimeData {
public:
    explicit TRangeMimeData(QByteArray text);
    const QByteArray& Text() const { return Text_; }
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray Text_;         // UTF-8
    mutable QByteArray Html_; // once asked for
};

// Puts the range there, replacing what it held.
void PutRangeOnClipboard(const TCellTable& t, const TCellRange& range);

// The clipboard's flavours for a paste, each read once, as UTF-8 bytes.
struct TClipboardFlavours {
    std::optional<QByteArray> Text;
    std::optional<QByteArray> Html;
    bool Exact = false; // the program's own copy: the text holds every cell

    TPasteSource Source() const;
};
// withHtml false: the plain text only (Paste Cell takes it as it is).
TClipboardFlavours ReadClipboardFlavours(bool withHtml = true);
