#include <QApplication>
#include <filesystem>
#include <system_error>

#include "app/AppState.h"
#include "app/MainForm.h"
#include "app/QtUserPort.h"
#include "dbfile/RecoveryStore.h"
#include "document/Document.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmo-PC"));
    // No display name: Qt would append it to every caption ("Velmo-PC  -
    // Addresses — Velmo-PC"). The desktop entry names the program on the
    // task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmo-pc"));

    // The one table document of the run and the state kept beside it.
    static TDocument Document;
    TQtUserPort port;
    TAppState state(Document, port);
    TMainForm MainForm(state);
    MainForm.show();
    MainForm.StartRecovery(DefaultRecoveryFolder());
    // Velmo_PC FILE, as the file manager starts it: argv holds the name as
    // the system gave it, Qt's own options taken out.
    // A relative name is made absolute here, so the status bar and the
    // recent files name the file whatever folder the editor runs in later.
    if (argc > 1) {
        std::error_code ec;
        const std::filesystem::path given(argv[1]);
        const std::filesystem::path full = std::filesystem::absolute(given, ec);
        MainForm.OpenFile(ec ? given.string() : full.lexically_normal().string());
    }
    return app.exec();
}
