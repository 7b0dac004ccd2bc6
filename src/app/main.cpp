#include <QApplication>
#include <filesystem>
#include <system_error>

#include "app/QtUserPort.h"
#include "app/StartUp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TQtUserPort port;
    TEditor editor(port);
    // Velmo_PC FILE, as the file manager starts it: argv holds the name as
    // the system gave it, Qt's own options taken out.
    // A relative name is made absolute here, so the status bar and the
    // recent files name the file whatever folder the editor runs in later.
    if (argc > 1) {
        std::error_code ec;
        const std::filesystem::path given(argv[1]);
        const std::filesystem::path full = std::filesystem::absolute(given, ec);
        editor.Window.OpenFile(ec ? given.string() : full.lexically_normal().string());
    }
    return app.exec();
}
