#include <QApplication>
#include <QMainWindow>
#include <QTableView>

#include "FirstFrame.h"

// The floor for the editor's start-up to its window: a bare main window
// around a table view, of the editor's size, until its first frame.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QTableView(&window));
    window.resize(562, 395);
    TFirstFrame frame;
    frame.Watch(window);
    window.show();
    return app.exec();
}
