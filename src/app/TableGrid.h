#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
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

// Data cells drawn by the grid's owner; in-place editing in a line edit whose
// every change goes into the cell at once.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    class TTableGrid* Grid = nullptr;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

// The string grid of the main window, bound to the one table. Its current
// cell is always the table's Col and Row.
class TTableGrid : public QTableView {
    Q_OBJECT
public:
    explicit TTableGrid(TCellTable& table, QWidget* parent = nullptr);

    TCellTable& Table() { return Table_; }
    TGridModel& Model() { return *Model_; }

    // Shows the table's current cell, selected alone.
    void ShowCurrentCell();
    // The selected block of data cells in table coordinates; the current
    // cell alone when nothing is selected.
    TCellRange SelectedRange() const;
    // Selects a block of data cells; the current cell stays where it is.
    void SelectRange(const TCellRange& range);
    // The in-place editor, while one is open.
    class QLineEdit* Editor() const;
    // Closes an open in-place editor, its text kept.
    void FinishEditing();

    // A character key for the grid or its editor: code is the character
    // code (control characters included), text what it types. False refuses
    // the key.
    std::function<bool(int code, const QString& text)> OnKeyPress;
    std::function<void()> OnDblClick;
    std::function<void(int from, int to)> OnColumnMoved; // table column indexes
    std::function<void(int from, int to)> OnRowMoved;    // table row indexes
    // After the in-place editor has closed, whichever way.
    std::function<void()> OnEditorClosed;
    // Draws table cell (c, r); selected for data cells in the selected range.
    std::function<void(QPainter&, int c, int r, const QRect&, bool selected)> OnDrawCell;

    // Runs OnKeyPress for a key event; false when refused.
    bool PassKey(const QKeyEvent& event);
    bool ForwardingKey() const { return ForwardingKey_; }

    // What the grid shows outside its cells: the highlight-text colour.
    static QColor OutsideColour(const QPalette& palette);

    void EditorTextEdited(class QLineEdit* editor, const QModelIndex& index);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void ApplyOutsideColour();
    int Zoomed(int px) const;
    void ApplyWidths();
    void ApplyWidth(int c);
    void FollowCurrentCell();
    void RepaintAll();
    void SectionMoved(Qt::Orientation orientation, int logical, int oldVisual, int newVisual);
    void SectionResized(int logical, int oldSize, int newSize);

    TCellTable& Table_;
    TGridModel* Model_;
    TGridDelegate* Delegate_;
    TGridHeader* Top_;
    TGridHeader* Left_;
    double Zoom_;
    bool ApplyingWidths_ = false;
    bool ForwardingKey_ = false;
};
