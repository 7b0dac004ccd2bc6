#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <string>

#include "dbfile/MainHooks.h"
#include "dbfile/RecoveryStore.h"
#include "document/Document.h"
#include "document/UserPort.h"

class QTimer;

// Keeps the recovery copy of the one table while it has unsaved changes:
// looks twice a second, builds the copy when the table may have changed
// (a few milliseconds for a full table) and leaves the writing to the
// store's worker. The copy goes when the table is saved or closed and when
// the keeper ends with the program.
class TRecoveryKeeper : public QObject {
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
    TDocument& Doc_;
    TUserPort& Port_;
    TMainHooks& Hooks_;
    TRecoveryStore Store_;
    QTimer* Timer_;
    QElapsedTimer SinceBuilt_;
    std::string Written_; // the copy last handed to the store; empty: no copy
};
