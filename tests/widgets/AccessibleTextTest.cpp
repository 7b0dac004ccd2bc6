#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include "widgets/AccessibleText.h"

namespace {

using B = QAccessible::TextBoundaryType;
constexpr TTextSide At = TTextSide::At, Before = TTextSide::Before, After = TTextSide::After;

struct TCase {
    const char* Text;
    int Offset;
    B Boundary;
    TTextSide Side;
    TTextPiece Expected;
};

// Characters, words with the blanks after them, lines with their break,
// sentences; the end of the text and offsets outside it.
const TCase kCases[] = {
    {"New", 0, B::CharBoundary, At, {0, 1}},
    {"New", 2, B::CharBoundary, At, {2, 3}},
    {"New", 3, B::CharBoundary, At, {3, 3}}, // the end: no character
    {"New", 3, B::CharBoundary, Before, {2, 3}},
    {"New", 3, B::CharBoundary, After, {}},
    {"New", 0, B::CharBoundary, Before, {}},
    {"New", 4, B::CharBoundary, At, {}},
    {"New", -1, B::CharBoundary, At, {}},
    {"", 0, B::CharBoundary, At, {}},
    {"New", 0, B::WordBoundary, At, {0, 3}},
    {"New", 3, B::WordBoundary, At, {0, 3}}, // the end: the last word
    {"New Phone", 1, B::WordBoundary, At, {0, 4}},
    {"New Phone", 3, B::WordBoundary, At, {0, 4}},
    {"New Phone", 4, B::WordBoundary, At, {4, 9}},
    {"New Phone", 9, B::WordBoundary, At, {4, 9}},
    {"New Phone", 9, B::WordBoundary, Before, {0, 4}},
    {"New Phone", 9, B::WordBoundary, After, {}},
    {"New Phone", 0, B::WordBoundary, Before, {}},
    {"New Phone", 0, B::WordBoundary, After, {4, 9}},
    {"  New", 0, B::WordBoundary, At, {0, 2}}, // blanks before the first word
    {"New, Phone", 3, B::WordBoundary, At, {0, 5}},
    {"ab\ncd", 1, B::LineBoundary, At, {0, 3}},
    {"ab\ncd", 3, B::LineBoundary, At, {3, 5}},
    {"ab\ncd", 5, B::LineBoundary, At, {3, 5}},
    {"ab\ncd", 5, B::LineBoundary, Before, {0, 3}},
    {"ab\ncd", 0, B::LineBoundary, After, {3, 5}},
    {"ab\n", 3, B::LineBoundary, At, {0, 3}},
    {"One. Two.", 6, B::SentenceBoundary, At, {5, 9}},
    {"One. Two.", 6, B::SentenceBoundary, Before, {0, 5}},
    {"One. Two.", 2, B::NoBoundary, At, {0, 9}},
};

TEST(TextPiece, CharactersWordsLinesAndSentencesAtEveryOffset) {
    for (const TCase& c : kCases) {
        SCOPED_TRACE(std::string(c.Text) + " at " + std::to_string(c.Offset) + " boundary " +
                     std::to_string(c.Boundary) + " side " + std::to_string(int(c.Side)));
        const TTextPiece got = TextPiece(QString::fromLatin1(c.Text), c.Offset, c.Boundary, c.Side);
        EXPECT_EQ(got.Start, c.Expected.Start);
        EXPECT_EQ(got.End, c.Expected.End);
    }
}

// A window of the program's own.
class TOwnWindow : public QWidget {
    Q_OBJECT
};

// Its line edits and multi-line boxes tell whole attribute runs, so that a
// reader reading a line run by run reads all of it, and whole words at the
// end of the text, where Qt's line edit never returns.
TEST(TextBoxes, OwnBoxesTellWholeRunsAndTheWordAtTheEnd) {
    ReadOwnTextBoxesWhole();
    TOwnWindow window;
    QWidget* boxes[] = {new QLineEdit(QStringLiteral("New Phone"), &window),
                        new QPlainTextEdit(QStringLiteral("New Phone"), &window)};
    for (QWidget* box : boxes) {
        SCOPED_TRACE(box->metaObject()->className());
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(i, nullptr);
        QAccessibleTextInterface* text = i->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(i->role(), QAccessible::EditableText);
        int start = -2, end = -2;
        for (int offset : {0, 4, 9}) {
            text->attributes(offset, &start, &end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, 9);
        }
        EXPECT_EQ(text->textAtOffset(9, QAccessible::WordBoundary, &start, &end),
                  QStringLiteral("Phone"));
        EXPECT_EQ(text->textAtOffset(3, QAccessible::CharBoundary, &start, &end),
                  QStringLiteral(" "));
        EXPECT_EQ(text->text(0, -1), QStringLiteral("New Phone"));
        EXPECT_EQ(i->text(QAccessible::Value), QStringLiteral("New Phone"));
        // Edits go through the box as typing would.
        i->editableTextInterface()->replaceText(0, 3, QStringLiteral("Old"));
        EXPECT_EQ(text->text(0, 9), QStringLiteral("Old Phone"));
    }
}

} // namespace

#include "AccessibleTextTest.moc"
