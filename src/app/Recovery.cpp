#include "app/Recovery.h"

#include <QTimer>

namespace {
constexpr int kLookMs = 500;
// While the table keeps changing, a copy at most this often; so a change
// reaches the disk within about two and a half seconds.
constexpr qint64 kRebuildMs = 2000;
} // namespace

TRecoveryKeeper::TRecoveryKeeper(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                                 std::string folder, QObject* parent)
    : QObject(parent), Doc_(doc), Port_(port), Hooks_(hooks), Store_(std::move(folder)),
      Timer_(new QTimer(this)) {
    Timer_->setInterval(kLookMs);
    connect(Timer_, &QTimer::timeout, this, &TRecoveryKeeper::Check);
    Timer_->start();
    Doc_.AddObserver(this);
}

TRecoveryKeeper::~TRecoveryKeeper() {
    Doc_.RemoveObserver(this);
    Store_.Remove();
}

void TRecoveryKeeper::OfferAtStartUp() {
    const std::string restored = OfferRecovery(Store_, Doc_, Port_, Hooks_);
    if (restored.empty())
        return;
    // The table is this editor's now: its own copy first, then the old one goes.
    Check();
    if (Store_.Flush())
        TRecoveryStore::Discard(restored);
}

void TRecoveryKeeper::Check() {
    if (!Doc_.Modified()) {
        if (!Written_.empty()) {
            Store_.Remove();
            Written_.clear();
        }
        return;
    }
    if (!Written_.empty() && (!Changed_ || SinceBuilt_.elapsed() < kRebuildMs))
        return;
    SinceBuilt_.start();
    Changed_ = false;
    std::string copy = BuildRecoveryCopy(Doc_, NowLocal());
    if (copy.empty() || SameRecoveryContents(copy, Written_))
        return;
    Written_ = copy;
    Store_.Write(std::move(copy));
}
