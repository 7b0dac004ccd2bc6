#pragma once

#include <QHeaderView>
#include <functional>

// The header row and the record-number column, drawn by the grid's owner.
class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    TGridHeader(Qt::Orientation orientation, QWidget* parent);
    std::function<void(QPainter&, int section, const QRect&)> OnPaintSection;
    // Both headers have a fixed breadth, so no label needs measuring.
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
