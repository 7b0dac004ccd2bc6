/*
 * Asks for a name, a column count and a row count, and builds a new database in Doc_ from them.
 * Key presses in the two count boxes pass through eventFilter, which lets digits and Backspace
 * through. OK leads through Confirm to CreateDatabase, where BuildNewDatabase judges the values as
 * text. Success closes the window and reports the open table through Hooks_, while an error leaves
 * the window open for another try.
 */
#include "dialogs/NewDatabaseDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "dialogs/DialogMetrics.h"
#include "files/AnsiText.h"
#include "pdb/NewDatabase.h"
#include "widgets/AnsiInput.h"

TNewDatabaseDialog::TNewDatabaseDialog(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                                       QWidget* parent)
    : QDialog(parent), Doc_(doc), Port_(port), Hooks_(hooks) {
    setObjectName("DateiForm");
    setWindowTitle("New Database");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont small = font();
    small.setPointSizeF(8 * FontScale());
    setFont(small);

    // Laid out in pixels at 120 dots per inch, scaled for this screen.
    const TDialogPlacer placer(*this, 120);
    setFixedSize(placer.Px(366), placer.Px(178));

    GroupBox1 = new QGroupBox("Database Setup", this);
    GroupBox1->setObjectName("GroupBox1");
    placer.Place(GroupBox1, 8, 6, 350, 124);

    Label1 = new QLabel("Name", GroupBox1);
    Label1->setObjectName("Label1");
    placer.Place(Label1, 16, 26, 70, 22);
    Edit = new QLineEdit("New", GroupBox1);
    Edit->setObjectName("Edit");
    MakeAnsiInput(Edit);
    placer.Place(Edit, 96, 24, 236, 24);

    Label2 = new QLabel("Columns", GroupBox1);
    Label2->setObjectName("Label2");
    placer.Place(Label2, 16, 58, 70, 22);
    ColBox = new QComboBox(GroupBox1);
    ColBox->setObjectName("ColBox");
    ColBox->setEditable(true);
    // Typed counts are not added to the list when typing ends.
    ColBox->setInsertPolicy(QComboBox::NoInsert);
    ColBox->addItems({"1", "2", "3", "5", "10", "15", "20"});
    ColBox->setEditText("5");
    placer.Place(ColBox, 96, 56, 96, 24);

    Label3 = new QLabel("Rows", GroupBox1);
    Label3->setObjectName("Label3");
    placer.Place(Label3, 16, 90, 70, 22);
    RowBox = new QComboBox(GroupBox1);
    RowBox->setObjectName("RowBox");
    RowBox->setEditable(true);
    RowBox->setInsertPolicy(QComboBox::NoInsert);
    RowBox->addItems({"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"});
    RowBox->setEditText("5");
    placer.Place(RowBox, 96, 88, 96, 24);

    // Each label names its box for a screen reader.
    Label1->setBuddy(Edit);
    Label2->setBuddy(ColBox);
    Label3->setBuddy(RowBox);

    // The filter sits on the box and on its inner line edit, so a key is checked whichever of them
    // receives it. The line edit exists only because the boxes were made editable above.
    for (QComboBox* box : {ColBox, RowBox}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }

    B_NewDatabase = new QPushButton("&OK", this);
    B_NewDatabase->setObjectName("B_NewDatabase");
    placer.Place(B_NewDatabase, 96, 140, 82, 28);
    B_Cancel = new QPushButton("&Cancel", this);
    B_Cancel->setObjectName("B_Cancel");
    placer.Place(B_Cancel, 190, 140, 82, 28);
    // No default and no cancel button: Enter and Escape close nothing.
    for (QPushButton* b : {B_NewDatabase, B_Cancel}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press one.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setAccessibleDescription("Enter and Escape do nothing here: choose OK or Cancel.");
    connect(B_NewDatabase, &QPushButton::clicked, this, &TNewDatabaseDialog::Confirm);
    connect(B_Cancel, &QPushButton::clicked, this, &TNewDatabaseDialog::Cancel);
}

// Works on the key in place, with 0 meaning refused: '7' and Backspace (8) stay as they are, 'a'
// becomes 0.
void TNewDatabaseDialog::FilterCountKey(char& key) {
    if (key == 8 || (key >= '0' && key <= '9'))
        return;
    key = 0;
}

bool TNewDatabaseDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QString text = ke->text();
        // Keys without a character (arrows, Delete, ...) and focus moves pass.
        if (!text.isEmpty() && ke->key() != Qt::Key_Tab && ke->key() != Qt::Key_Backtab) {
            // Text of several characters, or one outside ASCII, becomes 0 and is refused without
            // asking FilterCountKey: '5' is 53 and goes on, 'é' is 233 and does not.
            const char16_t ch = text.size() == 1 ? text.at(0).unicode() : 0;
            char key = ch > 0 && ch < 128 ? static_cast<char>(ch) : 0;
            if (key != 0)
                FilterCountKey(key);
            // Returning true ends the event here, so the box never sees the key. Enter carries a
            // carriage return as its text and is stopped this way too.
            if (key == 0)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TNewDatabaseDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // QDialog would press the default button or reject here. Accepting the event also keeps it
        // from travelling on to the parent.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TNewDatabaseDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(*this);
    // The name is typed over, whatever it was last time.
    Edit->setFocus();
    // The two counts are not touched, so they still show what they held at the last showing.
    Edit->selectAll();
}

void TNewDatabaseDialog::CreateDatabase() {
    // The row count goes in before the column count, the reverse of their order in the window. An
    // empty result means success.
    const std::string error = BuildNewDatabase(
        Doc_, ToAnsi(Edit->text()), ToAnsi(RowBox->currentText()), ToAnsi(ColBox->currentText()));
    if (!error.empty()) {
        // The window is not closed, so the entries remain and can be corrected.
        Port_.MessageBox(error, "Error", TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok);
        return;
    }
    accept();
    Hooks_.SetTableOpen(true);
    // Comes last, so that a change flagged while building or opening the table does not leave the
    // new database marked as modified.
    Doc_.SetModified(false);
}

void TNewDatabaseDialog::Confirm() {
    CreateDatabase();
}

void TNewDatabaseDialog::Cancel() {
    reject();
}
