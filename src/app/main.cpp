#include <QApplication>

#include "app/QtUserPort.h"
#include "app/StartUp.h"

int main(int argc, char** argv) {
    ReadNamedFileAhead(argc, argv);
    TFontsAhead fonts;
    QApplication app(argc, argv);
    fonts.Wait();
    TQtUserPort port;
    TEditor editor(port);
    // Velmo_PC FILE, as the file manager starts it: argv holds the name as
    // the system gave it, Qt's own options taken out.
    if (argc > 1)
        editor.Window.OpenFile(NamedFilePath(argv[1]));
    return app.exec();
}
