#include "app/GridHeader.h"

#include <QPainter>
#include <QProxyStyle>

#include "app/TableGrid.h"

namespace {
// Beyond the last field and below the last record a header shows what the
// grid shows outside its cells, not an empty header.
class TGridHeaderStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_HeaderEmptyArea) {
            painter->fillRect(option->rect, TTableGrid::OutsideColour(option->palette));
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Grid lines that stay in sight on a dark background.
} // namespace

TGridHeader::TGridHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
    auto* style = new TGridHeaderStyle;
    style->setParent(this);
    setStyle(style);
}

QSize TGridHeader::sizeHint() const {
    return orientation() == Qt::Horizontal ? QSize(length(), minimumHeight())
                                           : QSize(minimumWidth(), length());
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!OnPaintSection || !rect.isValid())
        return;
    painter->save();
    OnPaintSection(*painter, logicalIndex, rect);
    painter->restore();
}
