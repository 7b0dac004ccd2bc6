#include <QFont>
#include <QGuiApplication>
#include <QRawFont>

// The floor for `velmo print` of one record, as whole processes: a bare
// QGuiApplication, without a display, that loads one font and reads one of
// its tables, as the print helper must before it can lay out a page.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(40);
    const QRawFont raw = QRawFont::fromFont(font);
    return raw.fontTable("head").isEmpty() ? 1 : 0;
}
