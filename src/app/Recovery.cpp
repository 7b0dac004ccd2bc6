/*
 * Offers the recovery copies left by earlier editors, then keeps one of the open table while it
 * has unsaved changes. The document's announcements do no more than set Changed_; Check, run by
 * the timer, decides whether to build, write again or remove, and hands the bytes to the store.
 * Report turns the store's state into the status bar's note and a message. OfferRecovery returns
 * the restored copy's path instead of discarding it, because the table must be copied afresh
 * first.
 */
#include "app/Recovery.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QTimer>

#include "files/AnsiText.h"
#include "pdb/DatabaseFile.h"

const char kRecoverCaption[] = "Recover";

namespace {
constexpr int kLookMs = 500;
// While the table keeps changing, a copy at most this often; so a change
// reaches the disk within about two and a half seconds. A copy that failed
// is tried again as often.
constexpr qint64 kRebuildMs = 2000;

// For text shown to the user; the store's own calls are given the path unconverted.
std::string Shown(const std::string& path) {
    return ToAnsi(PathToQString(path));
}

std::string TimeText(TDateTime t) {
    const TBrokenDownTime b = BreakDown(t);
    const QDateTime dt(QDate(b.Year, b.Month, b.Day), QTime(b.Hour, b.Minute, b.Second));
    QString text = QLocale::system().toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   QLocale::system().toString(dt.time(), QLocale::ShortFormat);
    text.replace(QChar(0x202F), QLatin1Char(' ')); // a narrow blank some locales put before AM
    return ToAnsi(text);
}
} // namespace

std::string OfferRecovery(TRecoveryStore& store, TDocument& doc, TUserPort& port,
                          TMainHooks& hooks) {
    // Returning at the first restored copy leaves the later ones unclaimed in the store.
    for (const std::string& found : store.Abandoned()) {
        // Claimed before it is read, so that two editors starting together do not offer the same
        // copy. From here the file goes by the claimed path; the found one serves only the
        // message.
        const std::string claimed = store.Claim(found);
        if (claimed.empty())
            continue; // another editor took it
        TRecoveryCopy copy;
        if (!store.Read(claimed, copy)) {
            const std::string aside = store.SetAside(claimed);
            port.MessageBox("A recovery copy cannot be read: " + Shown(found) +
                                ". It is set aside as " + Shown(aside) + ".",
                            kRecoverCaption, TMsgIcon::Warning, TMsgButtons::Ok);
            continue;
        }
        const std::string name =
            Shown(copy.Doc.FileName().empty() ? copy.Doc.DatabaseName() : copy.Doc.FileName());
        // The changes can be shown against the file they were made to, if
        // there is one.
        const std::string& file = copy.Doc.FileName();
        const bool showable = port.CanShowChanges() && !file.empty() && !IsImportedName(file);
        TMsgResult answer;
        // Show Changes answers Other: the comparison is shown and the question asked again, until
        // another answer ends the loop. The copy stays whole meanwhile; its table is moved out
        // only after Yes.
        for (;;) {
            answer = port.ChoiceBox("Velmo-PC was not closed properly. Restore the unsaved changes "
                                    "to " +
                                        name + " from " + TimeText(copy.Saved) + "?",
                                    name, kRecoverCaption, TMsgIcon::Question, TMsgButtons::YesNo,
                                    TMsgResult::Yes, showable ? "Show Changes" : "");
            if (answer != TMsgResult::Other)
                break;
            ShowChangesWithFile(port, copy.Doc.Table, "the recovery copy", file, true);
        }
        if (answer == TMsgResult::Yes) {
            doc.Table = std::move(copy.Doc.Table);
            doc.SetDatabaseName(copy.Doc.DatabaseName());
            doc.SetDatabaseDate(copy.Doc.DatabaseDate());
            doc.SetFileName(copy.Doc.FileName());
            doc.OnDisk = std::move(copy.Doc.OnDisk);
            doc.Opened = copy.Doc.Opened;
            hooks.SetTableOpen(true);
            // The restored changes are not in the table's file yet. Unless the document counts as
            // modified, Check would make no copy of it.
            doc.SetModified(true);
            return claimed;
        }
        // Any answer but Yes comes here. An empty path means that no database file was made; the
        // claimed copy is then set aside, so the changes still have a file to be named below.
        std::string kept = store.KeepAsDatabase(claimed, copy);
        if (kept.empty())
            kept = store.SetAside(claimed);
        port.PathMessageBox("The unsaved changes to " + name + " are kept in " + Shown(kept) + ".",
                            Shown(kept), kRecoverCaption, TMsgIcon::None, TMsgButtons::Ok);
    }
    return std::string();
}

TRecoveryKeeper::TRecoveryKeeper(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                                 std::string folder, QStatusBar* statusBar, QObject* parent)
    : QObject(parent), Doc_(doc), Port_(port), Hooks_(hooks), Store_(std::move(folder)),
      Timer_(new QTimer(this)) {
    if (statusBar) {
        NoCopy_ = new QLabel(QStringLiteral("No recovery copy"), statusBar);
        NoCopy_->setObjectName(QStringLiteral("NoRecoveryCopy"));
        NoCopy_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        NoCopy_->setContentsMargins(2, 0, 2, 0);
        NoCopy_->setToolTip(QStringLiteral("The unsaved changes are lost if Velmo-PC is not "
                                           "closed properly: save the table to keep them."));
        statusBar->addPermanentWidget(NoCopy_);
        NoCopy_->hide();
    }
    Timer_->setInterval(kLookMs);
    connect(Timer_, &QTimer::timeout, this, &TRecoveryKeeper::Check);
    Timer_->start();
    Doc_.AddObserver(this);
}

// Stops the announcements before the members go, then removes the copy: an editor that ends
// normally leaves nothing to offer.
TRecoveryKeeper::~TRecoveryKeeper() {
    Doc_.RemoveObserver(this);
    Store_.Remove();
}

void TRecoveryKeeper::OfferAtStartUp() {
    const std::string restored = OfferRecovery(Store_, Doc_, Port_, Hooks_);
    if (!restored.empty()) {
        // The table is this editor's now: its own copy first, then the old
        // one goes (it stays while the new one cannot be written).
        Check();
        if (Store_.Flush())
            Store_.Discard(restored);
    }
    // Also when nothing was restored: a refused folder is told even though the table has no
    // changes.
    Report();
}

// The timer's step, also called directly. Written_ is tested before the clock is read, since
// building the first copy is what starts SinceBuilt_. For a change 300 ms after a build, the looks
// pass it over until 2000 ms have gone.
void TRecoveryKeeper::Check() {
    if (InCheck_)
        return;
    InCheck_ = true;
    // A read-only view has nothing to recover.
    if (!Doc_.Modified() || Doc_.ReadOnly()) {
        // Clearing Written_ keeps the removal from being repeated at every look, and lets the next
        // change be copied without waiting for kRebuildMs.
        if (!Written_.empty()) {
            Store_.Remove();
            Written_.clear();
        }
    } else if (Store_.State().Refused) {
        // No copies this run.
    } else if (Written_.empty() || (Changed_ && SinceBuilt_.elapsed() >= kRebuildMs)) {
        SinceBuilt_.start();
        Changed_ = false;
        std::string copy = BuildRecoveryCopy(Doc_, NowLocal());
        // A change that was taken back gives the same contents and is not written again. An empty
        // result leaves Written_ as it was.
        if (!copy.empty() && !SameRecoveryContents(copy, Written_)) {
            // Kept before the bytes are moved away: the retry below and the next comparison need
            // them.
            Written_ = copy;
            Store_.Write(std::move(copy));
        }
    } else if (!Store_.State().Ok && SinceBuilt_.elapsed() >= kRebuildMs) {
        // The last copy did not get to the disk: the same again.
        SinceBuilt_.start();
        Store_.Write(Written_);
    }
    // Still under InCheck_: while the message is open the timer goes on, and its calls return at
    // the top.
    Report();
    InCheck_ = false;
}

void TRecoveryKeeper::Report() {
    const TCopyState state = Store_.State();
    // The note follows the state at every call; Told_ limits only the message.
    if (NoCopy_)
        NoCopy_->setVisible(!state.Ok && Doc_.Modified());
    // A write that failed is said while there are changes it would have kept.
    if (state.Ok || Told_ || (!state.Refused && !Doc_.Modified()))
        return;
    // Set before the box opens, so that a report made while it is open does not open a second.
    Told_ = true;
    const std::string folder = Shown(Store_.Folder());
    const std::string reason = ToAnsi(QString::fromLocal8Bit(state.Reason));
    if (state.Refused)
        Port_.PathMessageBox("Velmo-PC keeps no recovery copies in " + folder + ": " + reason + ".",
                             folder, kRecoverCaption, TMsgIcon::Warning, TMsgButtons::Ok);
    else
        Port_.PathMessageBox("A recovery copy cannot be written in " + folder + ": " + reason +
                                 ". Until one can, only saving the table keeps its changes.",
                             folder, kRecoverCaption, TMsgIcon::Warning, TMsgButtons::Ok);
}
