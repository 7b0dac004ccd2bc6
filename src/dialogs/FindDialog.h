#pragma once

#include <QDialog>

#include "document/Document.h"
#include "document/Search.h"
#include "document/UserPort.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFieldChoice;

// The Find dialog: made once and kept, so the search text, the check box
// and the search state last from one showing to the next. A match becomes
// the table's current cell; the end of the search closes the dialog and
// says so through the port.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    TFindDialog(TDocument& doc, TUserPort& port, QWidget* parent = nullptr);

    const TSearchState& State() const { return State_; }

    QGroupBox* GroupBox1;
    QLabel* Label2;
    QLineEdit* E_Find;
    QLabel* Label1;
    QComboBox* C_FindFields;
    QCheckBox* CB_Find;
    QPushButton* B_FindNext;
    QPushButton* B_Close;

signals:
    // A match was made the current cell (column, row).
    void CellFound(int col, int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();
    void FindNext();
    void Dismiss();

    TDocument& Doc_;
    TUserPort& Port_;
    TSearchState State_;
    TFieldChoice* Field_;
};
