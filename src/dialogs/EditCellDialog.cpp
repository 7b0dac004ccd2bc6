/*
 * Edits the table's current cell together with the name and width of its field. Each time the
 * dialog is shown, Fill copies the values from the document into the controls; Confirm checks them
 * and writes them back. TMemoEdit sends typed keys and input-method text through a filter and
 * limits what is pasted or committed. Lengths are counted as the cell stores them, with CR LF for
 * a line break, while the memo itself uses a single character.
 */
#include "dialogs/EditCellDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "dialogs/DialogMetrics.h"
#include "document/TableLimits.h"
#include "files/AnsiText.h"
#include "widgets/AnsiInput.h"
#include "widgets/Beep.h"

namespace {
const int kTypedLimit = static_cast<int>(kCellTextLimit);

const int kDesignPpi = 120;
int Scaled(int px) {
    return DialogScaled(px, kDesignPpi);
}
} // namespace

// --- TMemoEdit -------------------------------------------------------------

QString TMemoEdit::CellText() const {
    // The memo gives a break as one LF and the cell wants CR LF, so "a", break, "b" has three
    // characters here and four in the result.
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

int TMemoEdit::Room() const {
    // Selected text counts as free room because an insertion replaces it. With a MaxLength of 10,
    // 9 characters used and 2 selected, 3 may go in.
    int selected = 0;
    for (QChar ch : textCursor().selectedText()) // a break takes two characters in the cell
        selected += ch == QChar::ParagraphSeparator ? 2 : 1;
    // Text already over the limit gives zero, not a negative room.
    return std::max(0, MaxLength - static_cast<int>(CellText().size()) + selected);
}

void TMemoEdit::InsertLimited(QString text) {
    // Remembers whether a beep has sounded already, so one insertion does not beep twice.
    const bool beeped = HoldPasted(text);
    // Pairs must be replaced before lone CRs, otherwise each CR LF would turn into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A line break takes two characters in the cell.
    int room = Room();
    qsizetype keep = 0;
    // Finds the longest beginning that fits. With room 3, "a", break, "bc" keeps the "a" and the
    // break, which cost 1 and 2, and drops "bc" with a beep.
    for (; keep < text.size(); ++keep) {
        const int cost = text.at(keep) == QLatin1Char('\n') ? 2 : 1;
        if (cost > room)
            break;
        room -= cost;
    }
    if (keep < text.size() && !beeped)
        Beep();
    if (keep > 0)
        textCursor().insertText(text.left(keep));
}

void TMemoEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const int code = KeyCharCode(*event);
    // The filter comes first and can swallow any key that yields a character; a negative code
    // marks a key that yields none.
    if (code >= 0 && OnKeyPress && !OnKeyPress(code, event->text()))
        return;
    if (enter && !event->modifiers().testFlag(Qt::ControlModifier)) {
        // Plain Enter never reaches the base class, which would insert a line break.
        if (OnEnter)
            OnEnter();
        return;
    }
    if (enter) { // Ctrl+Enter is the line break
        InsertLimited(QStringLiteral("\n"));
        return;
    }
    // Typed characters stop at 199, far below the memo's limit; pastes go
    // through insertFromMimeData.
    QPlainTextEdit::keyPressEvent(event);
}

void TMemoEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        // The whole commit is accepted or refused at once, though only its first character is
        // passed as the code.
        if (OnKeyPress && !OnKeyPress(commit.at(0).unicode(), commit)) {
            event->accept();
            return;
        }
        // The base class gets the composition without the committed text, which InsertLimited then
        // adds within the limit. Passing the original event on would insert it unchecked.
        QInputMethodEvent rest(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&rest);
        InsertLimited(commit);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

// Pasted and dropped text both arrive here; anything without text is ignored.
void TMemoEdit::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText())
        InsertLimited(source->text());
}

// --- TEditCellDialog -------------------------------------------------------------

TEditCellDialog::TEditCellDialog(TDocument& doc, TUserPort& port, QWidget* parent)
    : QDialog(parent), Doc_(doc), Port_(port) {
    setWindowTitle(QStringLiteral("Edit Cell"));
    setFont(DialogFont(14, kDesignPpi));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    GroupBox1 = new QGroupBox(QStringLiteral("Cell"), this);
    Memo1 = new TMemoEdit(GroupBox1);
    Memo1->setFixedSize(Scaled(384), Scaled(104));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    Memo1->OnKeyPress = [this](int code, const QString& text) { return TextKeyPress(code, text); };
    Memo1->setAccessibleName(QStringLiteral("Cell"));
    Memo1->setAccessibleDescription(
        QStringLiteral("Enter is OK; Ctrl+Enter starts a new line. Escape does nothing."));
    auto* cellLayout = new QVBoxLayout(GroupBox1);
    cellLayout->addWidget(Memo1);

    GroupBox2 = new QGroupBox(QStringLiteral("Field"), this);
    Label1 = new QLabel(QStringLiteral("Name"), GroupBox2);
    E_FieldName = new QLineEdit(GroupBox2);
    MakeAnsiInput(E_FieldName);
    Label2 = new QLabel(QStringLiteral("Width"), GroupBox2);
    C_FieldWidth = new QComboBox(GroupBox2);
    C_FieldWidth->setEditable(true);
    // A width typed by hand is used but not added to the list.
    C_FieldWidth->setInsertPolicy(QComboBox::NoInsert);
    C_FieldWidth->addItems({QStringLiteral("10"), QStringLiteral("16"), QStringLiteral("20"),
                            QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"),
                            QStringLiteral("60"), QStringLiteral("80"), QStringLiteral("100"),
                            QStringLiteral("160")});
    MakeAnsiInput(C_FieldWidth->lineEdit());
    Label1->setBuddy(E_FieldName);
    Label2->setBuddy(C_FieldWidth);
    auto* fieldLayout = new QHBoxLayout(GroupBox2);
    fieldLayout->addWidget(Label1);
    fieldLayout->addWidget(E_FieldName, 3);
    fieldLayout->addSpacing(Scaled(12));
    fieldLayout->addWidget(Label2);
    fieldLayout->addWidget(C_FieldWidth, 1);

    B_Edit_ok = new QPushButton(QStringLiteral("&OK"), this);
    B_Edit_ok->setDefault(true);
    B_Edit_ok->setAutoDefault(true);
    B_Edit_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Keeps Cancel from becoming the default button when it has the focus, so Enter does not come
    // to mean Cancel.
    B_Edit_Cancel->setAutoDefault(false);
    connect(B_Edit_ok, &QPushButton::clicked, this, &TEditCellDialog::Confirm);
    connect(B_Edit_Cancel, &QPushButton::clicked, this, &TEditCellDialog::Cancel);
    // Goes through the button, so Enter in the memo and a click on OK take the same path to
    // Confirm.
    Memo1->OnEnter = [this] { B_Edit_ok->click(); };

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(B_Edit_ok);
    buttons->addWidget(B_Edit_Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // A fixed border: the client area is 417 by 240, or what the fonts need.
    setFixedSize(sizeHint().expandedTo(QSize(Scaled(417), Scaled(240))));
}

void TEditCellDialog::showEvent(QShowEvent* event) {
    // Done at every show, so a reused dialog starts from the current cell and not from earlier
    // input.
    Fill();
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

void TEditCellDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) { // Escape does not close the dialog
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TEditCellDialog::Fill() {
    const TCellTable& t = Doc_.Table;
    const int c = t.Col(), r = t.Row();
    // The original bytes are kept so that Confirm can put them back unchanged.
    ShownCell_ = t.Cells(c, r);
    QString shown = FromAnsi(ShownCell_);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo1->setPlainText(shown);
    // Read back from the memo instead of taken from shown, because the two can differ: a
    // non-breaking space comes back as a plain one. Confirm compares like with like this way.
    ShownText_ = Memo1->toPlainText();
    QTextCursor end = Memo1->textCursor();
    end.movePosition(QTextCursor::End);
    Memo1->setTextCursor(end);
    E_FieldName->setText(FromAnsi(t.Cells(c, 0)));
    // The table keeps widths in pixels and the user sees field units; Confirm converts back.
    C_FieldWidth->setEditText(QString::number(PixelsToFieldWidth(t.ColWidths(c))));
    Memo1->setFocus();
}

bool TEditCellDialog::TextKeyPress(int code, const QString& text) {
    // Control codes below 32 are not checked for whether the cell can hold them.
    if (code >= 32 && RefuseUnheldKey(text))
        return false;
    // Codes up to 27 pass even when the cell is full, so Backspace (8) and Enter (13) go on
    // working.
    if (Memo1->CellText().size() >= kTypedLimit && code > 27) {
        Beep();
        return false;
    }
    return true;
}

// Takes the name, the width and the cell text in that order. A refused value shows a message and
// returns without accept, which leaves the dialog open for another try.
void TEditCellDialog::Confirm() {
    TCellTable& t = Doc_.Table;
    const int c = t.Col(), r = t.Row();

    const std::string name = ToAnsi(E_FieldName->text());
    // The length is checked after conversion, in the bytes that will be stored.
    if (name.empty() || name.size() > 20) {
        Port_.MessageBox("Please use 1 - 20 characters for the field name.", "Warning",
                         TMsgIcon::Warning, TMsgButtons::Ok);
        return;
    }
    t.SetCell(c, 0, name);

    bool isNumber = false;
    int width = C_FieldWidth->currentText().toInt(&isNumber, 10);
    if (!isNumber)
        width = 0;
    if (width > 160 || width < 1) {
        Port_.MessageBox("The column width must be between 1 and 160.", "Warning",
                         TMsgIcon::Warning, TMsgButtons::Ok);
        return;
    }
    t.SetColWidth(c, FieldWidthToPixels(width));

    // An untouched memo gives back the cell's own bytes.
    const std::string text =
        Memo1->toPlainText() == ShownText_ ? ShownCell_ : ToAnsi(Memo1->CellText());
    // Has to come before SetCell, after which the two would be equal and the change would go
    // unnoticed.
    if (text != t.Cells(c, r))
        Doc_.SetModified(true);
    t.SetCell(c, r, text);
    accept();
}

void TEditCellDialog::Cancel() {
    reject();
}
