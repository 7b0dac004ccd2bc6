#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "document/Document.h"
#include "document/Replace.h"
#include "document/UndoHistory.h"
#include "document/UserPort.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFieldChoice;

// The Replace dialog: made once and kept, as Find is, so its texts, choices
// and place in the table last from one showing to the next. Find Next and
// Replace make each match the table's current cell; Replace changes the
// match it stands on, Replace All every match, as one undo step each.
class TReplaceDialog : public QDialog {
    Q_OBJECT
public:
    TReplaceDialog(TDocument& doc, TUndoHistory& history, TUserPort& port,
                   QWidget* parent = nullptr);

    const TSearchState& State() const { return State_; }

    QLabel* Label1;
    QLineEdit* E_Find;
    QLabel* Label2;
    QLineEdit* E_Replace;
    QLabel* Label3;
    QComboBox* C_Fields;
    QCheckBox* CB_MatchCase;
    QCheckBox* CB_WholeCell;
    QPushButton* B_FindNext;
    QPushButton* B_Replace;
    QPushButton* B_ReplaceAll;
    QPushButton* B_Close;

    // What a replace did, to be said: "12 cells changed".
    std::function<void(const std::string&)> OnResult;

    void FindNext();
    void ReplaceMatch();
    void ReplaceAllMatches();
    void Dismiss();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TReplaceRule Rule() const;
    bool SeekNext(const TReplaceRule& rule);
    void Say(const TReplaceCount& count);

    TDocument& Doc_;
    TUndoHistory& History_;
    TUserPort& Port_;
    TSearchState State_;
    TFieldChoice* Field_;
};
