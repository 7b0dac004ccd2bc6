#include <QApplication>

#include "FirstFrame.h"
#include "app/QtUserPort.h"
#include "app/StartUp.h"

// The editor's start-up as the program runs it, until its first frame; with
// a database file named, until the first frame that shows its table.
int main(int argc, char** argv) {
    ReadNamedFileAhead(argc, argv);
    TFontsAhead fonts;
    QApplication app(argc, argv);
    fonts.Wait();
    TQtUserPort port;
    TFirstFrame frame;
    TEditor editor(port);
    if (argc > 1)
        editor.Window.OpenFile(NamedFilePath(argv[1]));
    frame.Watch(editor.Window);
    return app.exec();
}
