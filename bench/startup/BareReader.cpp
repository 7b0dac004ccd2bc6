#include <QCoreApplication>
#include <QFile>
#include <cstdio>

// The floor for a whole-process reading of a database file: a QtCore program
// that starts, reads the file whole and says how long it is.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    std::printf("bytes: %lld\n", static_cast<long long>(bytes.size()));
    return 0;
}
