#pragma once

#include <QTableView>
#include <functional>

#include "app/GridDelegate.h"
#include "app/GridHeader.h"
#include "app/GridModel.h"
#include "document/CellTable.h"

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
    // A read-only grid opens no editor and moves no field or record.
    void SetReadOnly(bool readOnly);

    // A character key for the grid or its editor: code is the character
    // code (control characters included), text what it types. False refuses
    // the key.
    std::function<bool(int code, const QString& text)> OnKeyPress;
    std::function<void()> OnDblClick;
    std::function<void(int from, int to)> OnColumnMoved; // table column indexes
    std::function<void(int from, int to)> OnRowMoved;    // table row indexes
    // After the in-place editor has closed, whichever way.
    std::function<void()> OnEditorClosed;
    // After Escape in the editor has put back the text the cell had when the
    // editor opened; before OnEditorClosed.
    std::function<void()> OnEditorCancelled;
    // Draws table cell (c, r); selected for data cells in the selected range.
    std::function<void(QPainter&, int c, int r, const QRect&, bool selected)> OnDrawCell;

    // Runs OnKeyPress for a key event; false when refused.
    bool PassKey(const QKeyEvent& event);
    bool ForwardingKey() const { return ForwardingKey_; }

    // What the grid shows outside its cells: the window colour.
    static QColor OutsideColour(const QPalette& palette);

    void EditorTextEdited(class QLineEdit* editor, const QModelIndex& index);
    // The editor of a cell is being made: its text is what Escape puts back.
    void EditorOpening(const QModelIndex& index);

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
    // The cell the editor was opened on (table coordinates) and its text then.
    int EditedCol_ = 0, EditedRow_ = 0;
    std::string TextBeforeEditing_;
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
