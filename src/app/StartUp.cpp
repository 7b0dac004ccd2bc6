#include "app/StartUp.h"

#include <QApplication>

#include "dbfile/RecoveryStore.h"

TEditor::TNames::TNames() {
    QApplication::setApplicationName(QStringLiteral("Velmo-PC"));
    // No display name: Qt would append it to every caption ("Velmo-PC  -
    // Addresses — Velmo-PC"). The desktop entry names the program on the
    // task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmo-pc"));
}

TEditor::TEditor(TUserPort& port) : State(Doc, port), Form(State) {
    Form.show();
    Form.StartRecovery(DefaultRecoveryFolder());
}
