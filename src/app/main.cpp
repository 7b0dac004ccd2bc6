#include <QApplication>

#include "app/MainForm.h"
#include "document/Document.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmo-PC"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmo-PC"));

    // The one table document of the run.
    static TDocument Document;
    TMainForm::TSetup setup;
    setup.Doc = &Document;
    TMainForm MainForm(std::move(setup));
    MainForm.show();
    return app.exec();
}
