/*
 * Searches the document's table for a text, one match for each click of Find Next. FindNext passes
 * the text, the chosen column, the check box and State_ to FindNextCell, and State_ carries the
 * position from one click to the next. A match moves the table's current cell and is announced by
 * CellFound; a search without a match closes the window and reports through Port_.
 */
#include "dialogs/FindDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <cmath>

#include "dialogs/DialogMetrics.h"
#include "dialogs/FieldChoice.h"
#include "files/AnsiText.h"
#include "widgets/AnsiInput.h"

TFindDialog::TFindDialog(TDocument& doc, TUserPort& port, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Doc_(doc), Port_(port) {
    setObjectName("FindForm");
    setWindowTitle("Find");

    // The layout is drawn for 120 pixels per inch; scale it to this screen.
    const TDialogPlacer placer(*this, 120);

    setFont(DialogFont(13, 120));
    setFixedSize(placer.Px(344), placer.Px(172));

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    placer.Place(GroupBox1, 8, 0, 329, 137);

    Label2 = new QLabel("Find  &String", GroupBox1);
    Label2->setObjectName("Label2");
    placer.PlaceText(Label2, 14, 25, 66, 16);

    E_Find = new QLineEdit(GroupBox1);
    E_Find->setObjectName("E_Find");
    MakeAnsiInput(E_Find);
    placer.Place(E_Find, 112, 22, 201, 24);

    Label1 = new QLabel("&in Field", GroupBox1);
    Label1->setObjectName("Label1");
    placer.PlaceText(Label1, 14, 70, 43, 16);

    C_FindFields = new QComboBox(GroupBox1);
    C_FindFields->setObjectName("C_FindFields");
    // This gives the box its own line edit, which makes it editable, and as the box's child it is
    // deleted with it.
    Field_ = new TFieldChoice(C_FindFields);
    placer.Place(C_FindFields, 112, 66, 164, 24);

    CB_Find = new QCheckBox("Field must &begin with String", GroupBox1);
    CB_Find->setObjectName("CB_Find");
    placer.PlaceText(CB_Find, 15, 107, 194, 16);

    B_FindNext = new QPushButton("&Find Next", this);
    B_FindNext->setObjectName("B_FindNext");
    B_FindNext->setDefault(true);
    placer.Place(B_FindNext, 168, 143, 80, 25);

    B_Close = new QPushButton("&Close", this);
    B_Close->setObjectName("B_Close");
    placer.Place(B_Close, 256, 143, 80, 25);

    // Each label names its box for a screen reader, and its access key
    // goes there.
    Label2->setBuddy(E_Find);
    Label1->setBuddy(C_FindFields);
    setTabOrder(CB_Find, E_Find);
    setTabOrder(E_Find, C_FindFields);
    setTabOrder(C_FindFields, B_FindNext);
    setTabOrder(B_FindNext, B_Close);

    connect(B_FindNext, &QPushButton::clicked, this, &TFindDialog::FindNext);
    connect(B_Close, &QPushButton::clicked, this, &TFindDialog::Dismiss);

    State_.SearchActive = false;
}

void TFindDialog::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, such as a restore after minimising;
    // refilling the list then would drop the chosen field.
    if (!event->spontaneous()) {
        Fill();
        CentreOnScreen(*this);
        E_Find->setFocus();
        E_Find->selectAll();
    }
    QDialog::showEvent(event);
}

void TFindDialog::Fill() {
    Field_->Fill(Doc_.Table);
}

void TFindDialog::FindNext() {
    const int column = Field_->Column();
    TCellTable& t = Doc_.Table;
    // Column 0 stands for all fields. A match in column 2, row 5 leads to SetRow(5), SetCol(2) and
    // CellFound(2, 5): the signal takes the column first.
    if (FindNextCell(t, ToAnsi(E_Find->text()), column, CB_Find->isChecked(), State_)) {
        t.SetRow(State_.SearchRow);
        t.SetCol(State_.SearchCol);
        emit CellFound(State_.SearchCol, State_.SearchRow);
        return;
    }
    // Closing first takes the window off the screen before the message appears.
    done(QDialog::Rejected);
    Port_.MessageBox("Search text not found.", "Find error", TMsgIcon::None, TMsgButtons::Ok,
                     TMsgResult::Ok);
}

void TFindDialog::Dismiss() {
    // Puts the flag back as the constructor left it; SearchRow and SearchCol keep their values.
    State_.SearchActive = false;
    done(QDialog::Rejected);
}
