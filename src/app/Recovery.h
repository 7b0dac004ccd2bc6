#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <string>

#include "dbfile/MainHooks.h"
#include "dbfile/RecoveryStore.h"
#include "document/Document.h"
#include "document/TableObserver.h"
#include "document/UserPort.h"

class QTimer;

// Keeps the recovery copy of the one table while it has unsaved changes:
// looks twice a second and, when the document announced a change since the
// last copy, builds a new one (a few milliseconds for a full table) and
// leaves the writing to the store's worker. The copy goes when the table is
// saved or closed and when the keeper ends with the program.
class TRecoveryKeeper : public QObject, private TDocumentObserver {
public:
    TRecoveryKeeper(TDocument& doc, TUserPort& port, TMainHooks& hooks, std::string folder,
                    QObject* parent = nullptr);
    ~TRecoveryKeeper() override;

    // Offers what editors no longer running left behind (at start-up).
    void OfferAtStartUp();
    // Brings the copy up to date now.
    void Check();
    // Waits until the copy on disk is the one built last.
    bool Flush() { return Store_.Flush(); }
    const TRecoveryStore& Store() const { return Store_; }

private:
    // Any change but a move of the current cell, which the next copy takes along.
    void CellsChanged(const TCellRange&) override { Changed_ = true; }
    void RowsInserted(int, int) override { Changed_ = true; }
    void RowsRemoved(int, int) override { Changed_ = true; }
    void RowMoved(int, int) override { Changed_ = true; }
    void ColumnsInserted(int, int) override { Changed_ = true; }
    void ColumnsRemoved(int, int) override { Changed_ = true; }
    void ColumnMoved(int, int) override { Changed_ = true; }
    void TableReplaced() override { Changed_ = true; }
    void ColumnWidthChanged(int, int) override { Changed_ = true; }
    void ModifiedChanged(bool) override { Changed_ = true; }
    void DatabaseNameChanged(const std::string&) override { Changed_ = true; }
    void DatabaseDateChanged(const TDateTime&) override { Changed_ = true; }
    void FileNameChanged(const std::string&) override { Changed_ = true; }

    TDocument& Doc_;
    TUserPort& Port_;
    TMainHooks& Hooks_;
    TRecoveryStore Store_;
    QTimer* Timer_;
    QElapsedTimer SinceBuilt_;
    std::string Written_; // the copy last handed to the store; empty: no copy
    bool Changed_ = true; // since the copy was built last
};
