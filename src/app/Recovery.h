#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <string>

#include "document/Document.h"
#include "document/TableObserver.h"
#include "document/UserPort.h"
#include "pdb/MainHooks.h"
#include "recovery/RecoveryStore.h"

class QLabel;
class QStatusBar;
class QTimer;

extern const char kRecoverCaption[];

// At start-up: offers the copies of editors no longer running, newest first,
// until one is restored into doc (and the window opened on it through hooks).
// A copy declined is kept as a database file; one that cannot be read is
// reported and set aside. The path of the restored copy, to be discarded
// once the store holds the table again; "" when none was restored.
std::string OfferRecovery(TRecoveryStore& store, TDocument& doc, TUserPort& port,
                          TMainHooks& hooks);

// Keeps the recovery copy of the one table while it has unsaved changes:
// looks twice a second and, when the document announced a change since the
// last copy, builds a new one (a few milliseconds for a full table) and
// leaves the writing to the store's worker. The copy goes when the table is
// saved or closed and when the keeper ends with the program. A folder that
// is refused and a copy that cannot be written are said once in a run; the
// status bar shows while the unsaved changes have no copy.
class TRecoveryKeeper : public QObject, private TDocumentObserver {
public:
    TRecoveryKeeper(TDocument& doc, TUserPort& port, TMainHooks& hooks, std::string folder,
                    QStatusBar* statusBar = nullptr, QObject* parent = nullptr);
    ~TRecoveryKeeper() override;

    // Offers what editors no longer running left behind (at start-up).
    void OfferAtStartUp();
    // Brings the copy up to date now.
    void Check();
    // Waits until the copy on disk is the one built last.
    bool Flush() { return Store_.Flush(); }
    const TRecoveryStore& Store() const { return Store_; }
    // The status bar's note that the unsaved changes have no copy.
    const QLabel* NoCopyNote() const { return NoCopy_; }

private:
    // Says what keeps the copy from the disk, once, and shows it meanwhile.
    void Report();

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
    QLabel* NoCopy_ = nullptr;
    QElapsedTimer SinceBuilt_;
    std::string Written_;  // the copy last handed to the store; empty: no copy
    bool Changed_ = true;  // since the copy was built last
    bool Told_ = false;    // the reason there is no copy was said
    bool InCheck_ = false; // a box said from a check runs the timer's loop
};
