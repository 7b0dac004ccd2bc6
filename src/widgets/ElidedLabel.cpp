/*
 * Draws one line of text, shortened in the middle to the label's present width. SetFullText stores
 * the whole text in the label, and paintEvent asks ShownText afresh on each paint, so a resize
 * needs no stored result.
 */
#include "widgets/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

void TElidedLabel::SetFullText(const QString& text, int whole) {
    whole = std::clamp(whole, 0, static_cast<int>(text.size()));
    if (text == this->text() && whole == Whole_)
        return;
    Whole_ = whole;
    setText(text);
    setToolTip(text);
    update();
}

QString TElidedLabel::ShownText() const {
    const QFontMetrics metrics = fontMetrics();
    const QString& full = text();
    const int width = contentsRect().width();
    if (metrics.horizontalAdvance(full) <= width)
        return full;
    // With no tail, or a tail that is the whole text, there is no head to shorten and the plain
    // elision below serves.
    if (Whole_ > 0 && Whole_ < full.size()) {
        const QString tail = full.right(Whole_);
        const QString head = full.left(full.size() - Whole_);
        // The parts drawn together may be a pixel or two wider than apart.
        for (int room = width - metrics.horizontalAdvance(tail);
             room >= metrics.horizontalAdvance(QChar(0x2026)); room -= 2) {
            const QString shown = metrics.elidedText(head, Qt::ElideMiddle, room) + tail;
            // A result no longer than the tail has lost the head and its ellipsis, so it is not
            // taken.
            if (shown.size() > tail.size() && metrics.horizontalAdvance(shown) <= width)
                return shown;
        }
        // Not even the name fits: both of its ends, the mark among them.
        return metrics.elidedText(tail, Qt::ElideMiddle, width);
    }
    return metrics.elidedText(full, Qt::ElideMiddle, width);
}

QSize TElidedLabel::minimumSizeHint() const {
    // Width 0 lets a layout squeeze the label below its text's width.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine,
                          option.palette, isEnabled(), ShownText(), foregroundRole());
}
