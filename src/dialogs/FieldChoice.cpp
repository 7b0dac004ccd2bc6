#include "dialogs/FieldChoice.h"

#include <QComboBox>
#include <QLineEdit>

#include "document/CellTable.h"
#include "files/AnsiText.h"

namespace {
const char* const AllFields = "All Fields";
}

TFieldChoice::TFieldChoice(QComboBox* box) : QObject(box), Box_(box) {
    // When typing ends (Enter, or the focus leaves) the box itself makes the
    // entry whose name equals the typed text current. That is no choice
    // from the list: these two handlers, one before and one after the box's
    // own, tell it apart.
    auto* typed = new QLineEdit(box);
    connect(typed, &QLineEdit::editingFinished, this, [this] { SettlingTyped_ = true; });
    box->setLineEdit(typed);
    connect(typed, &QLineEdit::editingFinished, this, [this] { SettlingTyped_ = false; });
    // Typed text stays typed text: no new entries, no completion into a
    // field name the user did not choose.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    connect(box, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!Filling_ && !SettlingTyped_)
            Chosen_ = index;
    });
    connect(box, &QComboBox::activated, this, [this](int index) {
        if (!SettlingTyped_)
            Chosen_ = index;
    });
    connect(typed, &QLineEdit::textEdited, this, [this](const QString&) { Chosen_ = -1; });
}

void TFieldChoice::Fill(const TCellTable& table) {
    // Entry k stands for column k; entry 0 for every field.
    Filling_ = true;
    Box_->clear();
    Box_->addItem(AllFields);
    for (int c = 1; c < table.ColCount(); ++c)
        Box_->addItem(FromAnsi(table.Cells(c, 0)));
    Box_->setEditText(AllFields);
    Filling_ = false;
    Chosen_ = -1;
}
