// The editor as the program starts it, for the tests that kill it: opens the
// database file named first, types each text after it into its cell (given
// as column, row, text), prints "copied" once its recovery copy holds every
// edit, and goes on running until it is killed. Message boxes get their
// default answers; each is printed as "box: " and its text.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FakeUserPort.h"
#include "app/MainWindow.h"
#include "app/Recovery.h"
#include "app/StartUp.h"
#include "app/TableGrid.h"
#include "pdb/DatabaseFile.h"
#include "recovery/RecoveryStore.h"

namespace {
struct TEdit {
    int Col, Row;
    std::string Text;
};

class TPrintingPort : public TFakeUserPort {
public:
    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, TMsgResult defaultButton) override {
        std::printf("box: %s\n", text.c_str());
        std::fflush(stdout);
        return TFakeUserPort::MessageBox(text, caption, icon, buttons, defaultButton);
    }
};

std::string ReadWhole(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

bool CopyHolds(const std::string& path, const std::vector<TEdit>& edits) {
    TRecoveryCopy copy;
    if (!ReadRecoveryCopy(ReadWhole(path), copy))
        return false;
    for (const TEdit& e : edits)
        if (copy.Doc.Table.Cells(e.Col, e.Row) != e.Text)
            return false;
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2 || (argc - 2) % 3 != 0) {
        std::fprintf(stderr, "usage: %s file.pdb [column row text]...\n", argv[0]);
        return 2;
    }
    std::vector<TEdit> edits;
    for (int i = 2; i + 2 < argc; i += 3)
        edits.push_back({std::atoi(argv[i]), std::atoi(argv[i + 1]), argv[i + 2]});

    TPrintingPort port;
    TEditor editor(port);
    TDocument& Document = editor.Doc;
    TMainWindow& form = editor.Window;
    if (!OpenDatabase(Document, port, form, argv[1]))
        return 3;

    TTableGrid& grid = *form.findChild<TTableGrid*>(QStringLiteral("StringGrid"));
    for (const TEdit& e : edits) {
        if (e.Col < 1 || e.Col >= Document.Table.ColCount() || e.Row < 1 ||
            e.Row >= Document.Table.RowCount())
            return 4;
        Document.Table.SetCurrent(e.Col, e.Row);
        // The first key opens the cell's editor over the old text.
        auto target = [&grid]() -> QWidget* {
            if (QWidget* editor = grid.Editor())
                return editor;
            return &grid;
        };
        for (char ch : e.Text)
            QTest::keyClick(target(), ch);
        QTest::keyClick(target(), Qt::Key_Return);
        QApplication::processEvents(); // the closed editor goes
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    const std::string own = form.Recovery()->Store().OwnPath();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!CopyHolds(own, edits))
            return;
        poll.stop();
        std::printf("copied\n");
        std::fflush(stdout);
    });
    poll.start(50);
    return app.exec();
}
