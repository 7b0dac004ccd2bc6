/*
 * Builds accessibility interfaces through which a screen reader reads and edits the text of line
 * edits and plain-text boxes. A factory given to Qt picks the boxes that lie in the program's own
 * windows and wraps each in an adapter for its kind; for other boxes it returns null. A question
 * about a piece of text turns the text into a rising list of start offsets and then looks up the
 * piece around the offset asked for. The shared classes do that arithmetic, while the adapters
 * supply the text, cursor, selection, geometry and wrapped lines. Text is fetched from the box
 * anew on each call, so offsets refer to what the box holds at that moment.
 */
#include "widgets/AccessibleText.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>
#include <vector>

namespace {

// Where the pieces of a kind begin, 0 and the text's length included.
std::vector<int> PieceStarts(const QString& text, QAccessible::TextBoundaryType boundary) {
    const int length = static_cast<int>(text.size());
    std::vector<int> starts{0};
    // Keeps the list strictly rising and below the length, because the length itself is pushed
    // once at the end. A text that ends in a line break therefore gets no empty last line: "ab\n"
    // gives 0, 3. An empty text gives 0, 0.
    const auto add = [&](int at) {
        if (at > starts.back() && at < length)
            starts.push_back(at);
    };
    switch (boundary) {
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary: {
        const auto type = boundary == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
                          : boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                  : QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(type, text);
        // The finder answers -1 when it has no further boundary, which ends the loop. For words it
        // stops at both ends of a word, and only the starts are kept: "New file" has boundaries at
        // 3, 4 and 8, and the list becomes 0, 4, 8.
        for (qsizetype at = finder.toNextBoundary(); at > 0 && at < length;
             at = finder.toNextBoundary()) {
            // A word runs on over the blanks after it, up to the next one.
            if (type != QTextBoundaryFinder::Word ||
                finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem))
                add(static_cast<int>(at));
        }
        break;
    }
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        // The line break belongs to the line it ends, so the next line starts one past it:
        // "ab\ncd" gives 0, 3, 5.
        for (int i = 0; i < length; ++i)
            if (text.at(i) == QLatin1Char('\n'))
                add(i + 1);
        break;
    // With no boundary the list is just 0 and the length, so the whole text is one piece.
    case QAccessible::NoBoundary:
        break;
    }
    starts.push_back(length);
    return starts;
}

// Expects a rising list that begins with 0 and ends with the text's length, as PieceStarts and
// LineStarts build it. Piece i runs from starts[i] up to, but not including, starts[i + 1]. An
// empty text, or an offset outside 0 to length, yields no piece.
TTextPiece PieceAmong(const std::vector<int>& starts, int offset, TTextSide side, bool endIsEmpty) {
    const int length = starts.back();
    if (length == 0 || offset < 0 || offset > length)
        return {};
    // At the end of the text a character is none, a word or line the last.
    int at = offset;
    // The end offset lies in no piece, so it is settled first. For characters in "New", offset 3
    // gives the empty piece 3 to 3 for At, nothing for After, and "w" for Before. That last case
    // steps back to offset 2 and turns into At, since stepping back again below would give "e".
    // For other kinds the offset counts as part of the last piece, so Before means the piece ahead
    // of that one.
    if (at == length) {
        if (endIsEmpty && side == TTextSide::At)
            return {length, length};
        if (endIsEmpty && side == TTextSide::After)
            return {};
        at = length - 1;
        if (endIsEmpty && side == TTextSide::Before)
            side = TTextSide::At;
    }
    // The first start beyond the offset, less one, is the piece that holds it. With starts 0, 4, 8
    // and offset 5 the search stops at index 2, so i is 1 and the piece is 4 to 8. The index is
    // signed because Before may take it to -1.
    auto i = static_cast<std::ptrdiff_t>(std::upper_bound(starts.begin(), starts.end(), at) -
                                         starts.begin()) -
             1;
    if (side == TTextSide::Before)
        --i;
    else if (side == TTextSide::After)
        ++i;
    // The last entry is only an end and begins no piece, so i + 1 must still be a valid index. In
    // the example above, After moves i to 2 and finds nothing.
    if (i < 0 || i + 1 >= static_cast<std::ptrdiff_t>(starts.size()))
        return {};
    return {starts[static_cast<std::size_t>(i)], starts[static_cast<std::size_t>(i) + 1]};
}

} // namespace

TTextPiece TextPiece(const QString& text, int offset, QAccessible::TextBoundaryType boundary,
                     TTextSide side) {
    return PieceAmong(PieceStarts(text, boundary), offset, side,
                      boundary == QAccessible::CharBoundary);
}

QString TTextReading::text(int startOffset, int endOffset) const {
    const QString all = Text();
    const int length = static_cast<int>(all.size());
    // Offsets out of range are pulled in rather than refused, and a negative end means the end of
    // the text. In "New", 1 to -1 gives "ew", while 2 to 1 gives an empty string because the end
    // can't fall below the start.
    const int from = std::clamp(startOffset, 0, length);
    const int to = std::clamp(endOffset < 0 ? length : endOffset, from, length);
    return all.mid(from, to - from);
}

int TTextReading::characterCount() const {
    return static_cast<int>(Text().size());
}

QString TTextReading::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                   int* startOffset, int* endOffset) const {
    return Piece(offset, boundary, TTextSide::At, startOffset, endOffset);
}

QString TTextReading::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                       int* startOffset, int* endOffset) const {
    return Piece(offset, boundary, TTextSide::Before, startOffset, endOffset);
}

QString TTextReading::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                      int* startOffset, int* endOffset) const {
    return Piece(offset, boundary, TTextSide::After, startOffset, endOffset);
}

QString TTextReading::attributes(int offset, int* startOffset, int* endOffset) const {
    const int length = characterCount();
    // The end offset counts as inside, so a reader whose cursor stands after the last character
    // still gets the run. Outside the text both ends are -1.
    const bool inside = offset >= 0 && offset <= length;
    *startOffset = inside ? 0 : -1;
    *endOffset = inside ? length : -1;
    return QString();
}

// The default for texts shown unwrapped. An override must return offsets into the same string as
// Text(), rising from 0 to its length, because Piece cuts that string by them.
std::vector<int> TTextReading::LineStarts() const {
    return PieceStarts(Text(), QAccessible::LineBoundary);
}

QString TTextReading::Piece(int offset, QAccessible::TextBoundaryType boundary, TTextSide side,
                            int* start, int* end) const {
    const QString all = Text();
    // Only lines go through the virtual call, since only they depend on the layout. Paragraphs are
    // split at line breaks even in a box that wraps.
    const std::vector<int> starts =
        boundary == QAccessible::LineBoundary ? LineStarts() : PieceStarts(all, boundary);
    const TTextPiece piece =
        PieceAmong(starts, offset, side, boundary == QAccessible::CharBoundary);
    *start = piece.Start;
    *end = piece.End;
    return piece.Start < 0 ? QString() : all.mid(piece.Start, piece.End - piece.Start);
}

namespace {

// What the two kinds of box share; each says how its text, cursor,
// selection and layout are reached.
class TTextBoxAccessible : public QAccessibleWidget,
                           public TTextReading,
                           public QAccessibleEditableTextInterface {
public:
    explicit TTextBoxAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    // Each cast has to name its base: the class has several, each at its own address within the
    // object, and the caller takes the returned void pointer as the very interface it asked for.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Text();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        // Read-only stops the user's typing but not the widget's own setters, so the check has to
        // stand here, ahead of ReplaceAll.
        if (t == QAccessible::Value && !ReadOnly())
            ReplaceAll(text);
        else
            QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !ReadOnly();
        s.readOnly = ReadOnly();
        s.selectableText = true;
        s.multiLine = MultiLine();
        return s;
    }

    // Editing as typing does, so that the box's own limits hold.
    void deleteText(int startOffset, int endOffset) override {
        // Deleting is replacing with nothing, and inserting is replacing an empty range, so
        // replaceText alone holds the read-only check for all three.
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }

protected:
    virtual bool ReadOnly() const = 0;
    virtual bool MultiLine() const = 0;
    // Implementations do not check ReadOnly themselves; the caller must.
    virtual void ReplaceAll(const QString& text) = 0;
};

class TLineEditAccessible : public TTextBoxAccessible {
public:
    explicit TLineEditAccessible(QLineEdit* box) : TTextBoxAccessible(box) {}

    QLineEdit* Box() const { return static_cast<QLineEdit*>(widget()); }

    QString text(QAccessible::Text t) const override {
        QString s = TTextBoxAccessible::text(t);
        // The placeholder serves as description only when the base class has none to give.
        if (s.isEmpty() && t == QAccessible::Description)
            s = Box()->placeholderText();
        return s;
    }
    using TTextBoxAccessible::text;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !Box()->hasSelectedText())
            return;
        *startOffset = Box()->selectionStart();
        *endOffset = Box()->selectionEnd();
    }
    int selectionCount() const override { return Box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            Box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        // Qt wants a start and a length here, not two offsets: 2 to 5 becomes start 2, length 3.
        if (selectionIndex == 0)
            Box()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return Box()->cursorPosition(); }
    void setCursorPosition(int position) override { Box()->setCursorPosition(position); }
    QRect characterRect(int offset) const override {
        // From the cursor's place, which knows how far the text is scrolled.
        const QString all = Text();
        if (offset < 0 || offset > all.size())
            return QRect();
        const QFontMetrics metrics(Box()->font());
        const QRect cursor = Box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int cursorAt = Box()->cursorPosition();
        // Shifts the cursor's x by the difference between the widths of the text before the offset
        // and before the cursor. With the cursor drawn at x 40, 35 pixels of text before it and 14
        // before the offset, the character begins at 40 + 14 - 35 = 19. The end offset has no
        // character and gets a width of 1.
        const int x = cursor.x() + metrics.horizontalAdvance(all.left(offset)) -
                      metrics.horizontalAdvance(all.left(cursorAt));
        const int width = offset < all.size() ? metrics.horizontalAdvance(all.at(offset)) : 1;
        return QRect(Box()->mapToGlobal(QPoint(x, cursor.y())), QSize(width, cursor.height()));
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Box()->mapFromGlobal(point);
        // cursorPositionAt answers with the nearest position even for a point beyond the box, so
        // the bounds are tested first.
        return Box()->rect().contains(local) ? Box()->cursorPositionAt(local) : -1;
    }
    // A line edit scrolls to keep its cursor in view, so moving the cursor is what scrolls. The
    // end of the range is not considered.
    void scrollToSubstring(int startIndex, int) override { Box()->setCursorPosition(startIndex); }

    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (ReadOnly())
            return;
        // insert replaces whatever is selected, so selecting the range first makes this a
        // replacement. With an empty range the call just places the cursor where the text goes in.
        Box()->setSelection(startOffset, endOffset - startOffset);
        Box()->insert(text);
    }

protected:
    QString Text() const override { return Box()->text(); }
    bool ReadOnly() const override { return Box()->isReadOnly(); }
    bool MultiLine() const override { return false; }
    void ReplaceAll(const QString& text) override { Box()->setText(text); }
};

class TPlainTextAccessible : public TTextBoxAccessible {
public:
    explicit TPlainTextAccessible(QPlainTextEdit* box) : TTextBoxAccessible(box) {}

    QPlainTextEdit* Box() const { return static_cast<QPlainTextEdit*>(widget()); }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const QTextCursor c = Box()->textCursor();
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !c.hasSelection())
            return;
        *startOffset = c.selectionStart();
        *endOffset = c.selectionEnd();
    }
    int selectionCount() const override { return Box()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0)
            return;
        // textCursor returns a copy, so the change reaches the box only when the cursor is set
        // back.
        QTextCursor c = Box()->textCursor();
        c.clearSelection();
        Box()->setTextCursor(c);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0)
            return;
        Box()->setTextCursor(Cursor(startOffset, endOffset));
    }
    int cursorPosition() const override { return Box()->textCursor().position(); }
    void setCursorPosition(int position) override {
        Box()->setTextCursor(Cursor(position, position));
    }
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset > characterCount())
            return QRect();
        QTextCursor c = Cursor(offset, offset);
        // A cursor rectangle is only as wide as the caret, so it is stretched to just before the
        // next character's caret. With carets at 20 and 28 the right edge becomes 27, which QRect
        // counts as 8 wide. When the next position is on another line, or at the end of the text,
        // the caret's width stays.
        QRect r = Box()->cursorRect(c);
        if (offset < characterCount()) {
            c.movePosition(QTextCursor::NextCharacter);
            const QRect next = Box()->cursorRect(c);
            if (next.top() == r.top() && next.left() > r.left())
                r.setRight(next.left() - 1);
        }
        // cursorRect speaks in the viewport's coordinates, not those of the box with its frame, so
        // the mapping goes through the viewport.
        return QRect(Box()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Box()->viewport()->mapFromGlobal(point);
        if (!Box()->viewport()->rect().contains(local))
            return -1;
        return Box()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        // Shows the end first and the start last, so that the start is what stays in view when the
        // range is larger than the box. The cursor is left at the start with nothing selected.
        QTextCursor c = Cursor(endIndex, endIndex);
        Box()->setTextCursor(c);
        Box()->ensureCursorVisible();
        c.setPosition(startIndex);
        Box()->setTextCursor(c);
        Box()->ensureCursorVisible();
    }

    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (ReadOnly())
            return;
        // Inserting through a cursor replaces what that cursor has selected. This one is separate
        // from the box's own, which is not set here, and its ends are clamped to the text.
        QTextCursor c = Cursor(startOffset, endOffset);
        c.insertText(text);
    }

protected:
    QString Text() const override { return Box()->toPlainText(); }
    bool ReadOnly() const override { return Box()->isReadOnly(); }
    bool MultiLine() const override { return true; }
    void ReplaceAll(const QString& text) override { Box()->setPlainText(text); }
    // A wrapped paragraph is as many lines as the box shows.
    std::vector<int> LineStarts() const override {
        std::vector<int> starts{0};
        const int length = characterCount();
        // A line's textStart counts from its block, so the block's position is added. If "abcdef"
        // wraps after "abc" and "gh" follows as a second paragraph, the blocks stand at 0 and 7
        // and the list becomes 0, 3, 7, 9.
        for (QTextBlock block = Box()->document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            const int lines = layout ? layout->lineCount() : 0;
            // A block whose layout holds no lines still counts as one line, starting at the
            // block's own position.
            for (int i = 0; i < std::max(lines, 1); ++i) {
                const int at = block.position() + (i < lines ? layout->lineAt(i).textStart() : 0);
                if (at > starts.back() && at < length)
                    starts.push_back(at);
            }
        }
        starts.push_back(length);
        return starts;
    }

private:
    // Makes a fresh cursor on the document, selecting from anchor to position, or nothing when
    // they are equal. The box's visible cursor stays put until a caller passes this one to
    // setTextCursor. Both ends are clamped, because QTextCursor does not move to a position
    // outside the document.
    QTextCursor Cursor(int anchor, int position) const {
        QTextCursor c(Box()->document());
        const int length = characterCount();
        c.setPosition(std::clamp(anchor, 0, length));
        c.setPosition(std::clamp(position, 0, length), QTextCursor::KeepAnchor);
        return c;
    }
};

// A box of our own: it, or a widget it lies in, is of a class of the
// program's, not of Qt's (Qt's file dialogs keep Qt's own interface).
bool InOwnWindow(const QWidget* box) {
    // The walk includes the window itself but stops there. A Qt file dialog whose parent is one of
    // the program's windows is thus still judged by its own classes. Ownership is told by the
    // leading Q alone, so a program class named with one, or one without Q_OBJECT that reports its
    // Qt base's name, does not count as the program's.
    for (const QWidget* w = box; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (!QLatin1String(w->metaObject()->className()).startsWith(QLatin1Char('Q')))
            return true;
    return false;
}

// Qt calls this with the object's class name and then with those of its base classes, so a
// subclass of QLineEdit arrives here under that name too, and the casts hold. Null lets Qt go on
// to its other factories and its own interface. Qt takes ownership of an interface that is
// returned.
QAccessibleInterface* TextBoxFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QLineEdit")) {
        auto* box = static_cast<QLineEdit*>(object);
        return InOwnWindow(box) ? new TLineEditAccessible(box) : nullptr;
    }
    if (className == QLatin1String("QPlainTextEdit")) {
        auto* box = static_cast<QPlainTextEdit*>(object);
        return InOwnWindow(box) ? new TPlainTextAccessible(box) : nullptr;
    }
    return nullptr;
}

} // namespace

// Qt keeps the interface it has once made for an object, so this has to run before a box is first
// asked for one. Later calls do nothing.
void ReadOwnTextBoxesWhole() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(TextBoxFactory);
        installed = true;
    }
}
