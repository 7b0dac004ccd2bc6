#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "document/CellTable.h"

// The grid's model: a view of the table, no copy. Model cell (i, j) is table
// cell (j + 1, i + 1); row 0 and column 0 of the table are the headers. It
// turns the table's announcements into Qt's own notifications.
class TGridModel : public QAbstractTableModel, private TTableObserver {
    Q_OBJECT
public:
    explicit TGridModel(TCellTable& table, QObject* parent = nullptr);
    ~TGridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // While a change of the table is under way (between its two
    // announcements), the view must not write back into it.
    bool TableChanging() const { return Changing_ > 0; }

    // Called after an edit in the grid has changed a cell's text.
    std::function<void()> OnCellEdited;

signals:
    // A column's width or the current cell changed in the table.
    void WidthChanged(int c);
    void CurrentMoved();
    // A change of the table's shape or order is complete.
    void ShapeChanged();

private:
    void CellsChanged(const TCellRange& range) override;
    void RowsInserting(int first, int count) override;
    void RowsInserted(int first, int count) override;
    void RowsRemoving(int first, int count) override;
    void RowsRemoved(int first, int count) override;
    void RowMoving(int from, int to) override;
    void RowMoved(int from, int to) override;
    void ColumnsInserting(int first, int count) override;
    void ColumnsInserted(int first, int count) override;
    void ColumnsRemoving(int first, int count) override;
    void ColumnsRemoved(int first, int count) override;
    void ColumnMoving(int from, int to) override;
    void ColumnMoved(int from, int to) override;
    void TableReplacing() override;
    void TableReplaced() override;
    void ColumnWidthChanged(int c, int oldWidth) override;
    void CurrentCellChanged(int oldCol, int oldRow) override;

    // A change that touches the header row or column, or one Qt refuses
    // (start, which tells Qt, returns false), is shown as a reset; End
    // finishes what Begin started.
    enum class TPending { Insert, Remove, Move, Reset };
    void Begin(TPending kind, const std::function<bool()>& start);
    void End(Qt::Orientation orientation);

    TCellTable& Table_;
    int Changing_ = 0;
    std::vector<TPending> Pending_;
};
