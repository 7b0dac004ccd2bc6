#pragma once

#include <QAccessible>
#include <QString>
#include <vector>

// Line edits and multi-line boxes of the program's own windows tell a
// screen reader their text through an interface of our own. Qt's reports
// empty attribute runs, so that a reader that splits a line by its runs
// drops the last character ("Ne" for "New"), gives wrong pieces before and
// after an offset in multi-line boxes, and never returns from the word at
// the end of a line edit. Once for the program; boxes in Qt's own windows
// (file dialogs) keep Qt's interface.
void ReadOwnTextBoxesWhole();

// A piece of a text as a screen reader asks for it: the character, word
// (with the blanks after it), sentence, line or paragraph at, before or
// after an offset. Start and End are -1 when there is none. Lines are the
// text's own lines here; a box's wrapped lines come from its layout.
struct TTextPiece {
    int Start = -1;
    int End = -1;
    bool operator==(const TTextPiece&) const = default;
};
enum class TTextSide { At, Before, After };
TTextPiece TextPiece(const QString& text, int offset, QAccessible::TextBoundaryType boundary,
                     TTextSide side);

// What every text of ours tells a reader alike: the text by range and by
// piece, and one run without attributes over all of it (a reader that reads
// a line run by run gets all of it). Lines are the text's own lines unless
// the place that shows it wraps them.
class TTextReading : public QAccessibleTextInterface {
public:
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

protected:
    virtual QString Text() const = 0;
    virtual std::vector<int> LineStarts() const;

private:
    QString Piece(int offset, QAccessible::TextBoundaryType boundary, TTextSide side, int* start,
                  int* end) const;
};
