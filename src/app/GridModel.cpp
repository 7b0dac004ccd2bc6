/*
 * Serves a cell table to Qt's views without holding any text: reads go straight to the table,
 * converted from its ANSI text, and edits go back through setData. Traffic the other way arrives
 * as observer calls, which become Qt signals. Each change of shape comes as a pair of calls, one
 * before and one after, and these run through Begin and End, which share a stack of pending kinds
 * and a counter of open changes. A pair left incomplete would leave the view stuck in the middle
 * of a change.
 */
#include "app/GridModel.h"

#include "files/AnsiText.h"
#include "widgets/Accessible.h"

TGridModel::TGridModel(TCellTable& table, QObject* parent)
    : QAbstractTableModel(parent), Table_(table) {
    // The table is held by reference and called again in the destructor, so it must outlive the
    // model.
    Table_.AddObserver(this);
}

TGridModel::~TGridModel() {
    Table_.RemoveObserver(this);
}

int TGridModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, hence 0 under a valid parent. A table with no rows at all would give
    // -1 without the lower bound.
    return parent.isValid() ? 0 : std::max(0, Table_.RowCount() - 1);
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, Table_.ColCount() - 1);
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if (index.isValid() && role == Qt::AccessibleDescriptionRole)
        return CellPlace(index); // read with the cell's text
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return FromAnsi(Table_.Cells(index.column() + 1, index.row() + 1));
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section + 1 < Table_.ColCount() ? FromAnsi(Table_.Cells(section + 1, 0))
                                               : QVariant();
    return section + 1 < Table_.RowCount() ? FromAnsi(Table_.Cells(0, section + 1)) : QVariant();
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int c = index.column() + 1, r = index.row() + 1;
    std::string text = ToAnsi(value.toString());
    // Compared after conversion, in the form the table stores. An editor closed without a change
    // therefore neither writes nor calls OnCellEdited, which would mark the document as modified.
    if (Table_.Cells(c, r) == text)
        return true;
    Table_.SetCell(c, r, std::move(text));
    if (OnCellEdited)
        OnCellEdited();
    return true;
}

void TGridModel::CellsChanged(const TCellRange& range) {
    if (range.Empty())
        return;
    // A range may cover headers and data together. Left 0, Top 0, Right 3, Bottom 2 reports header
    // sections 0 to 2 across and 0 to 1 down, then model cells (0, 0) to (1, 2).
    if (range.Top <= 0 && range.Right >= 1)
        emit headerDataChanged(Qt::Horizontal, std::max(range.Left, 1) - 1, range.Right - 1);
    if (range.Left <= 0 && range.Bottom >= 1)
        emit headerDataChanged(Qt::Vertical, std::max(range.Top, 1) - 1, range.Bottom - 1);
    const int left = std::max(range.Left, 1), top = std::max(range.Top, 1);
    if (left <= range.Right && top <= range.Bottom)
        emit dataChanged(index(top - 1, left - 1), index(range.Bottom - 1, range.Right - 1),
                         {Qt::DisplayRole, Qt::EditRole});
}

void TGridModel::Begin(TPending kind, const std::function<bool()>& start) {
    // Counted before Qt hears of the change: its selection model moves the
    // current index off rows and columns about to go, and that move is not
    // the table's current cell.
    ++Changing_;
    if (!start()) {
        kind = TPending::Reset;
        beginResetModel();
    }
    Pending_.push_back(kind);
}

void TGridModel::End(Qt::Orientation orientation) {
    // Changes may nest, so the last one begun is the first one ended.
    const TPending kind = Pending_.back();
    Pending_.pop_back();
    const bool rows = orientation == Qt::Vertical;
    switch (kind) {
    case TPending::Insert:
        rows ? endInsertRows() : endInsertColumns();
        break;
    case TPending::Remove:
        rows ? endRemoveRows() : endRemoveColumns();
        break;
    case TPending::Move:
        rows ? endMoveRows() : endMoveColumns();
        break;
    case TPending::Reset:
        endResetModel();
        break;
    }
    // Lowered only after Qt's end call, during which the view may still move its current index,
    // and before ShapeChanged, so that listeners to an outermost change find TableChanging()
    // false.
    --Changing_;
    emit ShapeChanged();
}

// Table rows and columns from 1 on are the model's from 0 on; row 0 and
// column 0 come and go only with a whole new table.
void TGridModel::RowsInserting(int first, int count) {
    Begin(TPending::Insert, [&] {
        // Qt wants the first and last row, counted from 0: two rows from table row 3 are model
        // rows 2 to 3.
        if (first >= 1)
            beginInsertRows(QModelIndex(), first - 1, first + count - 2);
        return first >= 1;
    });
}
void TGridModel::RowsInserted(int, int) {
    End(Qt::Vertical);
}
void TGridModel::RowsRemoving(int first, int count) {
    Begin(TPending::Remove, [&] {
        if (first >= 1)
            beginRemoveRows(QModelIndex(), first - 1, first + count - 2);
        return first >= 1;
    });
}
void TGridModel::RowsRemoved(int, int) {
    End(Qt::Vertical);
}
void TGridModel::RowMoving(int from, int to) {
    // Qt counts the destination before the move: one further when moving down.
    Begin(TPending::Move, [&] {
        // Moving 2 to 5 passes source 1 and destination 5; moving 5 to 2 passes 4 and 1. With from
        // equal to to, Qt refuses the move and Begin falls back to a reset.
        return from >= 1 && to >= 1 &&
               beginMoveRows(QModelIndex(), from - 1, from - 1, QModelIndex(),
                             to > from ? to : to - 1);
    });
}
void TGridModel::RowMoved(int, int) {
    End(Qt::Vertical);
}
void TGridModel::ColumnsInserting(int first, int count) {
    Begin(TPending::Insert, [&] {
        if (first >= 1)
            beginInsertColumns(QModelIndex(), first - 1, first + count - 2);
        return first >= 1;
    });
}
void TGridModel::ColumnsInserted(int, int) {
    End(Qt::Horizontal);
}
void TGridModel::ColumnsRemoving(int first, int count) {
    Begin(TPending::Remove, [&] {
        if (first >= 1)
            beginRemoveColumns(QModelIndex(), first - 1, first + count - 2);
        return first >= 1;
    });
}
void TGridModel::ColumnsRemoved(int, int) {
    End(Qt::Horizontal);
}
void TGridModel::ColumnMoving(int from, int to) {
    Begin(TPending::Move, [&] {
        return from >= 1 && to >= 1 &&
               beginMoveColumns(QModelIndex(), from - 1, from - 1, QModelIndex(),
                                to > from ? to : to - 1);
    });
}
void TGridModel::ColumnMoved(int, int) {
    End(Qt::Horizontal);
}
void TGridModel::TableReplacing() {
    Begin(TPending::Reset, [this] {
        beginResetModel();
        return true;
    });
}
void TGridModel::TableReplaced() {
    // The orientation is immaterial here, as a reset ends the same way for both.
    End(Qt::Horizontal);
}

void TGridModel::ColumnWidthChanged(int c, int) {
    // This is the table's column number, one more than the model's.
    emit WidthChanged(c);
}

void TGridModel::CurrentCellChanged(int, int) {
    emit CurrentMoved();
}
