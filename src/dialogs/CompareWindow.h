#pragma once

#include <QDialog>
#include <QString>

#include "document/CellTable.h"

class QLabel;
class QPushButton;
class QTableView;
class TChangeModel;

// Lists what differs between two tables, one row per changed field name,
// width or cell and per record that only one of them has: record, field,
// this table, the other. Escape or Close closes it.
class TCompareWindow : public QDialog {
    Q_OBJECT

public:
    explicit TCompareWindow(QWidget* parent = nullptr);

    // Compares ours (called oursName) with theirs and lists the changes.
    void Compare(const TCellTable& ours, const QString& oursName, const TCellTable& theirs,
                 const QString& theirsName);
    int ChangeCount() const;

    QLabel* Summary = nullptr;
    QTableView* Changes = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    TChangeModel* Model_ = nullptr;
};
