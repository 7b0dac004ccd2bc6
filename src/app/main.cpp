#include <QApplication>

#include "app/MainForm.h"
#include "dbfile/RecoveryStore.h"
#include "document/Document.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmo-PC"));
    // No display name: Qt would append it to every caption ("Velmo-PC  -
    // Addresses — Velmo-PC"). The desktop entry names the program on the
    // task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmo-pc"));

    // The one table document of the run.
    static TDocument Document;
    TMainForm::TSetup setup;
    setup.Doc = &Document;
    TMainForm MainForm(std::move(setup));
    MainForm.show();
    MainForm.StartRecovery(DefaultRecoveryFolder());
    return app.exec();
}
