#pragma once

#include <QDialog>
#include <vector>

#include "document/Document.h"
#include "document/UndoHistory.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

// One record at a time beside the main window: a box for each field,
// labelled by its name. It shows the table's current record and makes the
// cell it works on current, so that the grid and the view follow each
// other through the table's announcements. Typing changes the cell at once;
// the typing into one box is one undo step.
class TRecordView : public QDialog, private TDocumentObserver {
    Q_OBJECT
public:
    TRecordView(TDocument& doc, TUndoHistory& history, QWidget* parent = nullptr);
    ~TRecordView() override;

    // Shows the view beside the window, or brings it forward, the box of
    // the current field focused.
    void ShowBeside(QWidget* window);
    // Ends the typing step of a box, if one is open.
    void EndTyping();

    // The box of field c (from 1), and the place text ("Record 12 of 5000").
    QLineEdit* Box(int c) const;
    QLabel* Place() const { return Place_; }
    QPushButton* B_Previous;
    QPushButton* B_Next;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // TDocumentObserver: every change that may bring the record new texts,
    // fields or a new place.
    void CellsChanged(const TCellRange& range) override;
    void RowsInserted(int, int) override { Follow(); }
    void RowsRemoved(int, int) override { Follow(); }
    void RowMoved(int, int) override { Follow(); }
    void ColumnsInserted(int, int) override { Follow(); }
    void ColumnsRemoved(int, int) override { Follow(); }
    void ColumnMoved(int, int) override { Follow(); }
    void TableReplaced() override { Follow(); }
    void ReadOnlyChanged(bool) override { Follow(); }
    void CurrentCellChanged(int oldCol, int oldRow) override;

    // While the view is shown: Refresh. A hidden view is refreshed as it
    // shows.
    void Follow() {
        if (isVisible())
            Refresh();
    }
    // Makes the boxes match the fields, then shows the current record.
    void Refresh();
    void ShowTexts();
    bool StepKey(const QKeyEvent& key);
    void GoTo(int row);
    // Tells a screen reader of the record just shown.
    void TellRecord();
    void BoxEdited(int c);
    bool BoxKey(int c, const QKeyEvent& key);

    TDocument& Doc_;
    TUndoHistory& History_;
    QLabel* Place_;
    QScrollArea* Scroll_;
    QWidget* Fields_;
    std::vector<QLabel*> Labels_;
    std::vector<QLineEdit*> Boxes_;
    int Row_ = 0; // the record shown
    bool Typing_ = false;
    bool Showing_ = false; // the view itself sets texts or the focus
};
