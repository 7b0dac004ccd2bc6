/*
 * Gives a screen reader a QTableView as a table with a corner, headers and cells.
 * NewTableAccessible makes the table's interface, whose child() builds a part when it is first
 * asked for, registers it with Qt and keeps its id in Children_. A part holds just the view and
 * its row, column or section, and reads text, state and geometry from the view and model when
 * asked. ChildIndex and child() must keep to the same numbering, one being the reverse of the
 * other. Since the numbers depend on the column count, modelChange drops the known parts when the
 * table's shape changes.
 */
#include "widgets/AccessibleTable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QWindow>
#include <map>

#include "widgets/AccessibleText.h"

namespace {

// Children are numbered as Qt's table views number them in their events:
// row by row over the headers' row and column too, the corner first.
int ChildIndex(const QTableView* view, int row, int column) {
    // With 3 columns a line holds 4 children: the corner (-1, -1) is 0, the header of column 0 is
    // 1, the header of row 0 is 4 and the cell (1, 2) is 2 * 4 + 2 + 1 = 11.
    return (row + 1) * (view->model()->columnCount() + 1) + column + 1;
}

QWindow* WindowOf(const QWidget* w) {
    const QWidget* window = w ? w->window() : nullptr;
    // The handle is null until the top-level widget has a native window.
    return window ? window->windowHandle() : nullptr;
}

QRect GlobalRect(const QWidget* w, QRect r) {
    // Only the corner is mapped; the size is the same in both coordinate systems.
    return QRect(w->mapToGlobal(r.topLeft()), r.size());
}

// What the table's children share: a place in the view, no children.
class TTablePart : public QAccessibleInterface {
public:
    explicit TTablePart(QTableView* view) : View_(view) {}

    // No QObject stands behind a part, so Qt knows it by the id it was registered under, not by an
    // object.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return WindowOf(View_); }
    QAccessibleInterface* parent() const override {
        // Asked of Qt at each call rather than stored, so a part that outlives its view gets null
        // here and not a dangling pointer.
        return View_ ? QAccessible::queryAccessibleInterface(View_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    // Its number among the table's children.
    virtual int Number() const = 0;

protected:
    // Becomes null when the view is destroyed, which a part still held by someone can live to see.
    // Methods that go through the view must test it first, mostly by isValid().
    QPointer<QTableView> View_;
};

class TCornerPart : public TTablePart {
public:
    using TTablePart::TTablePart;
    bool isValid() const override { return View_; }
    QString text(QAccessible::Text) const override { return QString(); }
    QAccessible::Role role() const override { return QAccessible::PushButton; }
    QAccessible::State state() const override { return {}; }
    QRect rect() const override {
        if (!View_)
            return QRect();
        const QHeaderView* top = View_->horizontalHeader();
        const QHeaderView* left = View_->verticalHeader();
        // The corner begins inside the view's frame and is as wide as the row header and as high
        // as the column header. A hidden header counts as 0, which leaves the rectangle empty.
        return GlobalRect(View_, QRect(View_->contentsRect().topLeft(),
                                       QSize(left->isHidden() ? 0 : left->width(),
                                             top->isHidden() ? 0 : top->height())));
    }
    int Number() const override { return 0; }
};

class THeaderPart : public TTablePart {
public:
    THeaderPart(QTableView* view, int section, Qt::Orientation orientation)
        : TTablePart(view), Section_(section), Orientation_(orientation) {}

    bool isValid() const override {
        return View_ && Section_ >= 0 &&
               Section_ < (Orientation_ == Qt::Horizontal ? View_->model()->columnCount()
                                                          : View_->model()->rowCount());
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return QString();
        // Read from the model at each question, so a renamed field needs no new part.
        return View_->model()->headerData(Section_, Orientation_).toString();
    }
    QAccessible::Role role() const override {
        return Orientation_ == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        // isValid() has to come first: Header() goes through View_, which may be null by then.
        s.invisible = !isValid() || Header()->isHidden() || Header()->isSectionHidden(Section_);
        return s;
    }
    QRect rect() const override {
        if (!isValid())
            return QRect();
        const QHeaderView* h = Header();
        // The position is counted in the header's viewport and follows its scrolling, so the
        // mapping below goes through that viewport too. A column at 100, 80 wide, in a header 24
        // high gives QRect(100, 0, 80, 24).
        const int at = h->sectionViewportPosition(Section_), size = h->sectionSize(Section_);
        const QRect local = Orientation_ == Qt::Horizontal ? QRect(at, 0, size, h->height())
                                                           : QRect(0, at, h->width(), size);
        return GlobalRect(h->viewport(), local);
    }
    int Number() const override {
        // A column header stands in the first line of children, so its number does not depend on
        // the column count. A row header is column -1 of its line: with 3 columns, row 1 is 2 * 4
        // - 1 + 1 = 8.
        return Orientation_ == Qt::Horizontal ? Section_ + 1 : ChildIndex(View_, Section_, -1);
    }

private:
    // Call it only when the view is known to be alive, as after isValid().
    QHeaderView* Header() const {
        return Orientation_ == Qt::Horizontal ? View_->horizontalHeader() : View_->verticalHeader();
    }
    int Section_;
    Qt::Orientation Orientation_;
};

// A cell: its text as name (and through a text interface, piece by piece),
// its place as description, its row, column and headers.
class TCellPart : public TTablePart, public QAccessibleTableCellInterface, public TTextReading {
public:
    // Row and column are kept, not a QModelIndex, so after a sort the same part tells what now
    // stands at its place.
    TCellPart(QTableView* view, int row, int column)
        : TTablePart(view), Row_(row), Column_(column) {}

    bool isValid() const override {
        return View_ && View_->model() && Row_ >= 0 && Column_ >= 0 &&
               Row_ < View_->model()->rowCount() && Column_ < View_->model()->columnCount();
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The casts matter: the result is a void pointer, and with several base classes each base
        // may lie at its own address inside the object.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return QString();
        if (t == QAccessible::Name) {
            // A model may give a spoken text that differs from the shown one; when it gives none,
            // the shown text is the name.
            const QString spoken = Index().data(Qt::AccessibleTextRole).toString();
            return spoken.isEmpty() ? Index().data(Qt::DisplayRole).toString() : spoken;
        }
        if (t == QAccessible::Description)
            return Index().data(Qt::AccessibleDescriptionRole).toString();
        return QString();
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        const QRect shown = GlobalRect(View_->viewport(), View_->viewport()->rect());
        // A cell scrolled out of the viewport counts as invisible. Both rectangles are in screen
        // coordinates, so they can be compared.
        s.invisible = !shown.intersects(rect());
        const QItemSelectionModel* selection = View_->selectionModel();
        s.selected = selection && selection->isSelected(Index());
        // This marks the view's current cell, whether or not the view itself has the keyboard
        // focus.
        s.focused = selection && selection->currentIndex() == Index();
        const Qt::ItemFlags flags = Index().flags();
        if (flags & Qt::ItemIsSelectable) {
            s.selectable = s.focusable = true;
            s.multiSelectable = View_->selectionMode() == QAbstractItemView::MultiSelection;
            s.extSelectable = View_->selectionMode() == QAbstractItemView::ExtendedSelection;
        }
        s.editable = flags.testFlag(Qt::ItemIsEditable);
        s.selectableText = true;
        return s;
    }
    QRect rect() const override {
        // visualRect answers in viewport coordinates, so the viewport does the mapping; the view's
        // own origin lies outside the headers.
        return isValid() ? GlobalRect(View_->viewport(), View_->visualRect(Index())) : QRect();
    }
    int Number() const override { return ChildIndex(View_, Row_, Column_); }

    // The table cell interface.
    int columnExtent() const override { return isValid() ? View_->columnSpan(Row_, Column_) : 1; }
    int rowExtent() const override { return isValid() ? View_->rowSpan(Row_, Column_) : 1; }
    // Made for each question, as Qt's own: the one who asks owns them.
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        if (!isValid())
            return {};
        return {new THeaderPart(View_, Column_, Qt::Horizontal)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        // These headers are not taken from the table's child(), so they are missing from Children_
        // and Forget() does not delete them.
        if (!isValid())
            return {};
        return {new THeaderPart(View_, Row_, Qt::Vertical)};
    }
    int columnIndex() const override { return Column_; }
    int rowIndex() const override { return Row_; }
    bool isSelected() const override {
        return isValid() && View_->selectionModel() && View_->selectionModel()->isSelected(Index());
    }
    // The view's interface, which is the table.
    QAccessibleInterface* table() const override { return parent(); }

    // The text interface: the cell's text, read only; no caret, no selection.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int offset) const override {
        const QString all = Text();
        // An offset equal to the length is allowed: it is the place after the last character and
        // gets a rectangle one pixel wide.
        if (!isValid() || offset < 0 || offset > all.size())
            return QRect();
        // As the cell draws its text: on one line from the left, centred up
        // and down.
        const QFontMetrics metrics(View_->font());
        const QRect cell = rect();
        // The gap Qt's styles leave between an item's edge and its text.
        const int margin =
            View_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View_) + 1;
        // With the cell at 100, a margin of 3 and characters 7 wide, offset 1 in "ab" gives x =
        // 100 + 3 + 7 = 110 and width 7, and offset 2 gives x = 117 and width 1.
        const int x = cell.left() + margin + metrics.horizontalAdvance(all.left(offset));
        const int width = offset < all.size() ? metrics.horizontalAdvance(all.at(offset)) : 1;
        const int y = cell.top() + (cell.height() - metrics.height()) / 2;
        return QRect(x, y, width, metrics.height());
    }
    int offsetAtPoint(const QPoint& point) const override {
        // An invalid cell has an empty rectangle, which contains no point, so it ends here as
        // well.
        if (!rect().contains(point))
            return -1;
        const int length = characterCount();
        // The first character whose right edge lies beyond the point wins, so a point in the left
        // margin gives 0 and one past the text gives the length. QRect::right() is the last pixel
        // inside, hence the + 1. Height plays no part once the point is in the cell.
        for (int i = 0; i < length; ++i)
            if (point.x() < characterRect(i).right() + 1)
                return i;
        return length;
    }
    // The whole cell is brought into view; the offsets are not used.
    void scrollToSubstring(int, int) override {
        if (isValid())
            View_->scrollTo(Index());
    }

protected:
    // The same string as the name, so offsets in the text interface count characters of what is
    // read as the cell's name.
    QString Text() const override { return text(QAccessible::Name); }

private:
    // The cell's place: what stands there is what the cell shows.
    QModelIndex Index() const {
        // Made afresh for each use, because a stored QModelIndex may go stale when the model
        // changes.
        return View_ && View_->model() ? View_->model()->index(Row_, Column_) : QModelIndex();
    }
    int Row_, Column_;
};

// The table itself, and the keeper of its parts: they are registered with Qt by child() and
// deleted again by Forget().
class TTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TTableAccessible(QTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    // The parts sit in Qt's registry by id and would stay there after the table if they were not
    // deleted here.
    ~TTableAccessible() override { Forget(); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override {
        const QAbstractItemModel* model = View()->model();
        // Headers and corner count too: 2 rows of 3 columns make 3 * 4 = 12 children, and an empty
        // model still has its corner. Without a model the count is 0, so child() turns down any
        // index before it touches the model.
        return model ? (model->rowCount() + 1) * (model->columnCount() + 1) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A part met before is given again, so the reader sees the same object and id for the same
        // place. If Qt no longer knows the id, a new part is made and replaces the entry.
        if (const auto known = Children_.find(index); known != Children_.end())
            if (QAccessibleInterface* part = QAccessible::accessibleInterface(known->second))
                return part;
        const int columns = View()->model()->columnCount() + 1;
        // The reverse of ChildIndex: with 3 columns, 11 gives row 11 / 4 - 1 = 1 and column 11 % 4
        // - 1 = 2. A result of -1 means the header's row or column.
        const int row = index / columns - 1, column = index % columns - 1;
        TTablePart* part;
        if (row < 0 && column < 0)
            part = new TCornerPart(View());
        else if (row < 0)
            part = new THeaderPart(View(), column, Qt::Horizontal);
        else if (column < 0)
            part = new THeaderPart(View(), row, Qt::Vertical);
        else
            part = new TCellPart(View(), row, column);
        // Registering hands the part to Qt, which is why only the id is kept and deletion goes
        // through it.
        Children_[index] = QAccessible::registerAccessibleInterface(part);
        return part;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* part = dynamic_cast<const TTablePart*>(child);
        // Parts of another table and interfaces of other kinds give -1. The parent is compared
        // before Number() is called, since a part whose view is gone has no parent and could not
        // work out its number.
        return part && part->parent() == this ? part->Number() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point comes in screen coordinates. Only cells are looked up here, not headers.
        const QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = View()->currentIndex();
        return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }

    // The table interface.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        const QAbstractItemModel* model = View()->model();
        // The bounds have to be checked here, as child() would accept some wrong places: with 3
        // columns, column 3 of row 0 gives number 8, which is the header of row 1.
        if (!model || row < 0 || column < 0 || row >= model->rowCount() ||
            column >= model->columnCount())
            return nullptr;
        return child(ChildIndex(View(), row, column));
    }
    int columnCount() const override {
        return View()->model() ? View()->model()->columnCount() : 0;
    }
    int rowCount() const override { return View()->model() ? View()->model()->rowCount() : 0; }
    QString columnDescription(int column) const override {
        return View()->model() ? View()->model()->headerData(column, Qt::Horizontal).toString()
                               : QString();
    }
    QString rowDescription(int row) const override {
        return View()->model() ? View()->model()->headerData(row, Qt::Vertical).toString()
                               : QString();
    }
    int selectedCellCount() const override {
        return Selection() ? static_cast<int>(Selection()->selectedIndexes().size()) : 0;
    }
    // Qt lists a column here only when it is selected in all its rows, so single selected cells do
    // not count; rows work likewise.
    int selectedColumnCount() const override { return static_cast<int>(selectedColumns().size()); }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        if (Selection())
            for (const QModelIndex& index : Selection()->selectedIndexes())
                cells.append(cellAt(index.row(), index.column()));
        return cells;
    }
    QList<int> selectedColumns() const override {
        QList<int> columns;
        if (Selection())
            for (const QModelIndex& index : Selection()->selectedColumns())
                columns.append(index.column());
        return columns;
    }
    QList<int> selectedRows() const override {
        QList<int> rows;
        if (Selection())
            for (const QModelIndex& index : Selection()->selectedRows())
                rows.append(index.row());
        return rows;
    }
    bool isColumnSelected(int column) const override {
        return Selection() && Selection()->isColumnSelected(column, QModelIndex());
    }
    bool isRowSelected(int row) const override {
        return Selection() && Selection()->isRowSelected(row, QModelIndex());
    }
    // The cell in column 0 stands for the row, and the Rows flag widens the selection to all of
    // it.
    bool selectRow(int row) override { return Select(row, 0, QItemSelectionModel::Rows, true); }
    bool selectColumn(int column) override {
        return Select(0, column, QItemSelectionModel::Columns, true);
    }
    bool unselectRow(int row) override { return Select(row, 0, QItemSelectionModel::Rows, false); }
    bool unselectColumn(int column) override {
        return Select(0, column, QItemSelectionModel::Columns, false);
    }
    // Cells are made anew after any change of rows or fields: a cell is a
    // place in the table.
    void modelChange(QAccessibleTableModelChangeEvent* event) override {
        // Changed data needs no new parts, as they read the model when asked. Other changes can
        // shift the numbers: when a fourth column joins three, the cell (1, 0) moves from 9 to 11,
        // and the old entries would lead to the wrong parts.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            Forget();
    }

private:
    // The cast holds because the constructor takes nothing but a QTableView.
    QTableView* View() const { return static_cast<QTableView*>(widget()); }
    QItemSelectionModel* Selection() const { return View()->selectionModel(); }
    bool Select(int row, int column, QItemSelectionModel::SelectionFlag across, bool on) {
        const QAbstractItemModel* model = View()->model();
        // NoSelection is a setting of the view which the selection model does not know, so it must
        // be tested here.
        if (!model || !Selection() || View()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        const QModelIndex index = model->index(row, column);
        // A table without columns has no cell to stand for a row, so selecting a row fails there,
        // as does a row or column out of range.
        if (!index.isValid())
            return false;
        // There is no Clear flag, so what else is selected stays selected.
        Selection()->select(
            index, (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | across);
        return true;
    }
    void Forget() {
        // The ids are taken out before the first deletion, so that Children_ never names a part
        // already deleted. A moved-from map has no promised content, hence the clear().
        const auto known = std::move(Children_);
        Children_.clear();
        for (const auto& [index, id] : known)
            QAccessible::deleteAccessibleInterface(id);
    }

    // The children a reader has met, by their number.
    mutable std::map<int, QAccessible::Id> Children_;
};

} // namespace

QAccessibleInterface* NewTableAccessible(QTableView* view) {
    // Nothing is registered here. The parts find their table by asking Qt for the view's
    // interface, and indexOfChild() compares that with itself, so this object has to be the one Qt
    // gives for the view.
    return new TTableAccessible(view);
}
