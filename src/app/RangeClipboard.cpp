#include "app/RangeClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "document/TabText.h"

#ifdef VELMO_X11_SELECTION
#include <memory>

#include "app/x11/XSelectionReader.h"
#endif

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

namespace {
// The toolkit's clipboard: our own copy, other platforms, and owners that
// offer text only in a form of X text the reader here does not take.
TClipboardFlavours ReadToolkitClipboard(bool withHtml) {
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

#ifdef VELMO_X11_SELECTION
// As long as the toolkit waits for an owner's answer.
constexpr std::chrono::milliseconds kOwnerAnswer(5000);

// Another program's clipboard on X, read as its bytes; nullopt where the
// toolkit reads it.
std::optional<TClipboardFlavours> ReadOtherProgramsXClipboard(bool withHtml) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        QGuiApplication::clipboard()->ownsClipboard())
        return std::nullopt;
    // One connection for the program's life, made at the first paste; none
    // when it cannot reach the toolkit's server.
    static std::unique_ptr<TXSelectionReader> reader = [] {
        auto made = std::make_unique<TXSelectionReader>();
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !made->SameServerAs(x11->connection()))
            made.reset();
        return made;
    }();
    if (!reader)
        return std::nullopt;
    TSelectionText read = reader->ReadClipboard(withHtml, kOwnerAnswer);
    if (read.State == TSelectionText::TState::NotText)
        return std::nullopt;
    // No owner, or one that did not answer: no text, as the toolkit says.
    TClipboardFlavours flavours;
    flavours.Text = std::move(read.Text);
    flavours.Html = std::move(read.Html);
    return flavours;
}
#endif
} // namespace

TClipboardFlavours ReadClipboardFlavours(bool withHtml) {
#ifdef VELMO_X11_SELECTION
    if (std::optional<TClipboardFlavours> read = ReadOtherProgramsXClipboard(withHtml))
        return std::move(*read);
#endif
    return ReadToolkitClipboard(withHtml);
}
