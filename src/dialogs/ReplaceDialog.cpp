/*
 * Turns the boxes into a replace rule and applies it to the document's table. The rule is read
 * afresh on each press, while State_ carries the last match from one press to the next: SeekNext
 * makes a match the table's current cell, and ReplaceMatch changes that cell if it still matches,
 * then seeks again. ReplaceAllMatches and Dismiss drop the remembered match, so a Replace pressed
 * after them seeks first. Changes are made inside an undo step, and their count goes to OnResult.
 */
#include "dialogs/ReplaceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "dialogs/DialogMetrics.h"
#include "dialogs/FieldChoice.h"
#include "files/AnsiText.h"
#include "widgets/AnsiInput.h"

namespace {
const int kDesignPpi = 120;
}

TReplaceDialog::TReplaceDialog(TDocument& doc, TUndoHistory& history, TUserPort& port,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Doc_(doc), History_(history), Port_(port) {
    setObjectName(QStringLiteral("ReplaceDialog"));
    setWindowTitle(QStringLiteral("Replace"));
    setFont(DialogFont(13, kDesignPpi));

    Label1 = new QLabel(QStringLiteral("Find &String"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    E_Find = new QLineEdit(this);
    E_Find->setObjectName(QStringLiteral("E_Find"));
    Label2 = new QLabel(QStringLiteral("Re&place With"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    E_Replace = new QLineEdit(this);
    E_Replace->setObjectName(QStringLiteral("E_Replace"));
    for (QLineEdit* box : {E_Find, E_Replace}) {
        MakeAnsiInput(box);
        box->setMinimumWidth(DialogScaled(200, kDesignPpi));
    }
    Label3 = new QLabel(QStringLiteral("&in Field"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    C_Fields = new QComboBox(this);
    C_Fields->setObjectName(QStringLiteral("C_Fields"));
    Field_ = new TFieldChoice(C_Fields);
    CB_MatchCase = new QCheckBox(QStringLiteral("&Match case"), this);
    CB_MatchCase->setObjectName(QStringLiteral("CB_MatchCase"));
    CB_WholeCell = new QCheckBox(QStringLiteral("&Whole cell only"), this);
    CB_WholeCell->setObjectName(QStringLiteral("CB_WholeCell"));

    B_FindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    B_FindNext->setObjectName(QStringLiteral("B_FindNext"));
    // Enter in a text box presses Find Next; a button that has the focus takes over as the
    // default.
    B_FindNext->setDefault(true);
    B_Replace = new QPushButton(QStringLiteral("&Replace"), this);
    B_Replace->setObjectName(QStringLiteral("B_Replace"));
    B_ReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    B_ReplaceAll->setObjectName(QStringLiteral("B_ReplaceAll"));
    B_Close = new QPushButton(QStringLiteral("&Close"), this);
    B_Close->setObjectName(QStringLiteral("B_Close"));

    // The boxes on the left, the buttons down the right.
    auto* grid = new QGridLayout(this);
    // The layout fixes the dialog at its size hint, so it follows its contents and the user cannot
    // resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(E_Find, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(E_Replace, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(C_Fields, 2, 1);
    grid->addWidget(CB_MatchCase, 3, 1);
    grid->addWidget(CB_WholeCell, 4, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {B_FindNext, B_Replace, B_ReplaceAll, B_Close})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // The button column spans rows 0 to 5. Row 5 holds no box and takes the stretch, so spare
    // height falls below the boxes instead of spreading them apart.
    grid->addLayout(buttons, 0, 2, 6, 1);
    grid->setRowStretch(5, 1);

    // Each label names its box for a screen reader, and its access key
    // goes there.
    Label1->setBuddy(E_Find);
    Label2->setBuddy(E_Replace);
    Label3->setBuddy(C_Fields);
    setTabOrder(E_Find, E_Replace);
    setTabOrder(E_Replace, C_Fields);
    setTabOrder(C_Fields, CB_MatchCase);
    setTabOrder(CB_MatchCase, CB_WholeCell);
    setTabOrder(CB_WholeCell, B_FindNext);
    setTabOrder(B_FindNext, B_Replace);
    setTabOrder(B_Replace, B_ReplaceAll);
    setTabOrder(B_ReplaceAll, B_Close);

    connect(B_FindNext, &QPushButton::clicked, this, &TReplaceDialog::FindNext);
    connect(B_Replace, &QPushButton::clicked, this, &TReplaceDialog::ReplaceMatch);
    connect(B_ReplaceAll, &QPushButton::clicked, this, &TReplaceDialog::ReplaceAllMatches);
    connect(B_Close, &QPushButton::clicked, this, &TReplaceDialog::Dismiss);
}

void TReplaceDialog::showEvent(QShowEvent* event) {
    // A spontaneous event comes from the window system, as when the dialog is restored; place,
    // focus and field list are then left alone. On a real showing the list is filled again, since
    // the table's fields may have changed meanwhile.
    if (!event->spontaneous()) {
        Field_->Fill(Doc_.Table);
        CentreOnScreen(*this);
        E_Find->setFocus();
        E_Find->selectAll();
    }
    QDialog::showEvent(event);
}

TReplaceRule TReplaceDialog::Rule() const {
    // The values follow the member order of TReplaceRule. Column 0 stands for all fields.
    return {ToAnsi(E_Find->text()), ToAnsi(E_Replace->text()), Field_->Column(),
            CB_MatchCase->isChecked(), CB_WholeCell->isChecked()};
}

bool TReplaceDialog::SeekNext(const TReplaceRule& rule) {
    TCellTable& t = Doc_.Table;
    // On success State_ holds the match's column and row, which ReplaceMatch relies on later.
    if (FindNextMatch(t, rule, State_)) {
        t.SetCurrent(State_.SearchCol, State_.SearchRow);
        return true;
    }
    // The dialog stays open for another search, which starts at the top.
    Port_.MessageBox("Search text not found.", "Replace", TMsgIcon::None, TMsgButtons::Ok,
                     TMsgResult::Ok);
    return false;
}

void TReplaceDialog::FindNext() {
    SeekNext(Rule());
}

void TReplaceDialog::ReplaceMatch() {
    const TReplaceRule rule = Rule();
    const TCellTable& t = Doc_.Table;
    // The match found last, as long as it still is one; else this press
    // only finds the next.
    const int c = State_.SearchCol, r = State_.SearchRow;
    // The table, the texts or the chosen field may have changed since the match was found. The
    // bounds are tested before Cells reads the cell: a match in column 2, row 5 fails once
    // RowCount is down to 5, and it also fails when field 3 is now chosen.
    if (State_.SearchActive && r < t.RowCount() && c < t.ColCount() &&
        (rule.Column == 0 || rule.Column == c) && CellMatches(t.Cells(c, r), rule)) {
        TReplaceCount count;
        {
            // The step ends with this block, before the count is reported and the next match is
            // sought.
            TUndoStep step(History_, "Replace");
            count = ReplaceInCell(Doc_.Table, c, r, rule);
            if (count.Changed > 0)
                Doc_.SetModified(true);
        }
        Say(count);
    }
    // Reached with or without a replacement, so one press changes a match and moves on to the
    // next.
    SeekNext(rule);
}

void TReplaceDialog::ReplaceAllMatches() {
    TReplaceCount count;
    {
        // Destroyed in reverse order at the block's end: the undo step closes first, then the busy
        // pointer goes, and the result is said after both.
        const TBusyPointer busy(Port_);
        TUndoStep step(History_, "Replace All");
        count = ReplaceAll(Doc_.Table, Rule());
        if (count.Changed > 0)
            Doc_.SetModified(true);
    }
    // The remembered cell may no longer match, so the next Replace has to find one first.
    State_.SearchActive = false;
    Say(count);
}

void TReplaceDialog::Dismiss() {
    // Just the match is forgotten; the texts and choices stay in their widgets for the next
    // showing.
    State_.SearchActive = false;
    done(QDialog::Rejected);
}

void TReplaceDialog::Say(const TReplaceCount& count) {
    // Calling an empty std::function would throw, so a dialog without a listener stays silent. A
    // count of zero is reported too.
    if (OnResult)
        OnResult(ReplaceCountText(count));
}
