#include "app/RangeClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "document/TabText.h"

namespace {
const QString kTextPlain = QStringLiteral("text/plain");
const QString kTextHtml = QStringLiteral("text/html");
// Owners that offer it hand over their UTF-8 bytes as they are; plain
// text/plain is turned into a QString and back on the way.
const QString kTextPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");

std::string_view View(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::string_view> View(const std::optional<QByteArray>& bytes) {
    if (!bytes)
        return std::nullopt;
    return View(*bytes);
}

// Some owners end their text with a zero byte.
QByteArray WithoutTrailingZero(QByteArray bytes) {
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}
} // namespace

TRangeMimeData::TRangeMimeData(QByteArray text) : Text_(std::move(text)) {}

QStringList TRangeMimeData::formats() const {
    return {kTextPlain, kTextHtml};
}

bool TRangeMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == kTextPlain || mimeType == kTextHtml;
}

QVariant TRangeMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType == kTextPlain)
        return Text_;
    if (mimeType == kTextHtml) {
        if (Html_.isNull())
            Html_ = QByteArray::fromStdString(TabTextToHtml(View(Text_)));
        return Html_;
    }
    return QMimeData::retrieveData(mimeType, type);
}

void PutRangeOnClipboard(const TCellTable& t, const TCellRange& range) {
    QGuiApplication::clipboard()->setMimeData(
        new TRangeMimeData(QByteArray::fromStdString(RangeToText(t, range))));
}

TPasteSource TClipboardFlavours::Source() const {
    return TPasteSource(View(Text), View(Html), Exact);
}

TClipboardFlavours ReadClipboardFlavours(bool withHtml) {
    TClipboardFlavours flavours;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return flavours;
    if (const auto* own = dynamic_cast<const TRangeMimeData*>(data)) {
        flavours.Text = own->Text();
        flavours.Exact = true;
        return flavours;
    }
    const QStringList formats = data->formats();
    if (formats.contains(kTextPlainUtf8))
        flavours.Text = WithoutTrailingZero(data->data(kTextPlainUtf8));
    else if (data->hasText())
        flavours.Text = WithoutTrailingZero(data->data(kTextPlain));
    if (withHtml && formats.contains(kTextHtml))
        flavours.Html = WithoutTrailingZero(data->data(kTextHtml));
    return flavours;
}
