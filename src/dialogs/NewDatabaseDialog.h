#pragma once

#include <QDialog>

#include "document/Document.h"
#include "document/UserPort.h"
#include "pdb/MainHooks.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The New Database dialog: a name and the number of fields and records of a
// new empty table. Made once and kept, so it shows what was typed last.
class TNewDatabaseDialog : public QDialog {
    Q_OBJECT
public:
    TNewDatabaseDialog(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                       QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* Edit;
    QLabel* Label2;
    QComboBox* ColBox;
    QLabel* Label3;
    QComboBox* RowBox;
    QPushButton* B_NewDatabase;
    QPushButton* B_Cancel;

    // OK: checks the boxes, builds the table and closes; a failed check is
    // shown and leaves the dialog open.
    void CreateDatabase();
    // The key filter of both number boxes: digits and backspace pass, every
    // other character (Enter included) is dropped by setting key to 0.
    static void FilterCountKey(char& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Confirm();
    void Cancel();

    TDocument& Doc_;
    TUserPort& Port_;
    TMainHooks& Hooks_;
};
