#include "dialogs/PropertiesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

#include "dialogs/DialogMetrics.h"
#include "document/TableLimits.h"
#include "files/AnsiText.h"
#include "palm/UserData.h"
#include "widgets/AnsiInput.h"

namespace {
const char* const kNotAvailable = "Not available";
constexpr std::size_t kMaxNameLength = kDatabaseNameLimit;
} // namespace

TPropertiesDialog::TPropertiesDialog(TDocument& doc, TPalmUsers& palm, TUserPort& port,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Doc_(doc), Palm_(palm), Port_(port) {
    setObjectName("PropertiesForm");
    setWindowTitle("Properties");

    // The layout is drawn for 120 pixels per inch; scale it to this screen.
    const TDialogPlacer placer(*this, 120);

    setFont(DialogFont(13, 120));
    setFixedSize(placer.Px(352), placer.Px(165));

    // Made in tab order: the first gets the focus.
    B_Cancel = new QPushButton("&Cancel", this);
    B_Cancel->setObjectName("B_Cancel");
    placer.Place(B_Cancel, 264, 133, 80, 25);

    B_OK = new QPushButton("&OK", this);
    B_OK->setObjectName("B_OK");
    placer.Place(B_OK, 172, 133, 80, 25);

    // Neither button answers Enter or Escape for the whole dialog.
    for (QPushButton* b : {B_Cancel, B_OK}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    Label1 = new QLabel("DB Name", this);
    Label1->setObjectName("Label1");
    placer.PlaceText(Label1, 10, 21, 0, 0);

    E_Name = new QLineEdit(this);
    E_Name->setObjectName("E_Name");
    MakeAnsiInput(E_Name);
    placer.Place(E_Name, 80, 18, 257, 24);

    Label2 = new QLabel("User", this);
    Label2->setObjectName("Label2");
    placer.PlaceText(Label2, 10, 61, 0, 0);

    CB_User = new QComboBox(this);
    CB_User->setObjectName("CB_User");
    CB_User->setEditable(true);
    // Typed text never becomes a new entry.
    CB_User->setInsertPolicy(QComboBox::NoInsert);
    CB_User->setEditText(kNotAvailable);
    placer.Place(CB_User, 80, 58, 177, 24);

    CB_BackSyn = new QCheckBox("Backup Database at Hotsync", this);
    CB_BackSyn->setObjectName("CB_BackSyn");
    // The caption stands to the left of the box.
    CB_BackSyn->setLayoutDirection(Qt::RightToLeft);
    CB_BackSyn->setChecked(true);
    placer.PlaceText(CB_BackSyn, 8, 100, 209, 17);

    // Each label names its box for a screen reader.
    Label1->setBuddy(E_Name);
    Label2->setBuddy(CB_User);
    setAccessibleDescription("Enter presses the button that has the focus; Escape does nothing.");
    setTabOrder(B_Cancel, B_OK);
    setTabOrder(B_OK, E_Name);
    setTabOrder(E_Name, CB_User);
    setTabOrder(CB_User, CB_BackSyn);

    connect(B_OK, &QPushButton::clicked, this, &TPropertiesDialog::Confirm);
    connect(B_Cancel, &QPushButton::clicked, this, &TPropertiesDialog::Cancel);
}

bool TPropertiesDialog::BackupAtHotsync() const {
    return CB_BackSyn->isChecked();
}

void TPropertiesDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        Fill();
        CentreOnScreen(*this);
    }
    QDialog::showEvent(event);
}

void TPropertiesDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept(); // no cancel button: Escape does not close
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the button that has the focus, and nothing else.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled())
            b->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TPropertiesDialog::Fill() {
    const TUserData* users = Palm_.Data.get();
    const int count = users ? users->GetUserCount() : 0;
    if (count > 0) {
        CB_User->setEnabled(true);
        CB_User->clear();
        CB_User->clearEditText();
        for (int i = 0; i < count; ++i)
            CB_User->addItem(FromAnsi(users->GetUserName(i)));
        // The user Palm Desktop used last, not the one chosen here before.
        CB_User->setCurrentIndex(users->GetCurrentUser());
        CB_User->setToolTip(QString());
    } else {
        CB_User->setEnabled(false);
        // Said at start-up once only, so said here where it matters.
        CB_User->setToolTip(
            users && users->DesktopFound()
                ? QStringLiteral("Palm Desktop lists no users, so nothing can be installed.")
                : QStringLiteral("Install needs the Palm Desktop software, which was not found "
                                 "(see Read me)."));
    }
    E_Name->setText(FromAnsi(Doc_.DatabaseName()));
}

// The entry the combo box shows; -1 when its text was typed over with
// something that names no entry.
int TPropertiesDialog::SelectedUser() const {
    const int current = CB_User->currentIndex();
    const QString text = CB_User->currentText();
    if (current >= 0 && CB_User->itemText(current) == text)
        return current;
    return CB_User->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TPropertiesDialog::Confirm() {
    const std::string name = ToAnsi(E_Name->text());
    if (name.empty() || name.size() > kMaxNameLength) {
        Port_.MessageBox("Please use 1 - 31 characters for the database name.", "Warning",
                         TMsgIcon::Warning, TMsgButtons::Ok);
        return;
    }
    Doc_.SetDatabaseName(name);
    Palm_.InstallUserIndex = SelectedUser();
    Doc_.SetModified(true);
    accept();
}

void TPropertiesDialog::Cancel() {
    reject();
}
