#pragma once

#include <QDialog>

#include "document/Document.h"
#include "document/UserPort.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TPalmUsers;

// DB Properties: renames the database and chooses the Palm user that
// Install prepares it for. Made once and kept, so the "Backup Database at
// Hotsync" box keeps its state for the whole run; Install reads it.
class TPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // The users come from palm.Data, which may be null (no Palm Desktop);
    // OK writes palm.InstallUserIndex.
    TPropertiesDialog(TDocument& doc, TPalmUsers& palm, TUserPort& port, QWidget* parent = nullptr);

    // Whether Install saves the database to its own file first.
    bool BackupAtHotsync() const;

    QPushButton* B_Cancel;
    QPushButton* B_OK;
    QLabel* Label1;
    QLineEdit* E_Name;
    QLabel* Label2;
    QComboBox* CB_User;
    QCheckBox* CB_BackSyn;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();
    void Confirm();
    void Cancel();
    int SelectedUser() const;

    TDocument& Doc_;
    TPalmUsers& Palm_;
    TUserPort& Port_;
};
