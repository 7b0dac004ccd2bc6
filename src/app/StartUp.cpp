#include "app/StartUp.h"

#include <QApplication>
#include <QEvent>
#include <filesystem>
#include <system_error>

#include "recovery/RecoveryStore.h"
#include "textio/OpenNamedFile.h"

#ifdef VELMO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {
class TFirstPaint : public QObject {
public:
    TFirstPaint(QWidget& window, std::function<void()> work)
        : QObject(&window), Work_(std::move(work)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        watched->removeEventFilter(this);
        // Queued: the paint goes on to its end and reaches the screen first.
        QMetaObject::invokeMethod(watched, Work_, Qt::QueuedConnection);
        deleteLater();
        return false;
    }

private:
    std::function<void()> Work_;
};
} // namespace

void AfterFirstFrame(QWidget& window, std::function<void()> work) {
    new TFirstPaint(window, std::move(work));
}

TFontsAhead::TFontsAhead() {
#ifdef VELMO_FONTCONFIG
    // Where it fails, the toolkit's own first call fails as before; with no
    // thread to spare, that call loads it.
    try {
        Loading_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
#endif
}

std::string NamedFilePath(const char* given) {
    std::error_code ec;
    const std::filesystem::path name(given);
    const std::filesystem::path full = std::filesystem::absolute(name, ec);
    return ec ? name.string() : full.lexically_normal().string();
}

void ReadNamedFileAhead(int argc, char** argv) {
    if (argc > 1 && argv[1][0] != '-' && argv[1][0] != '\0')
        ReadNamedFileAhead(NamedFilePath(argv[1]));
}

TEditor::TNames::TNames() {
    QApplication::setApplicationName(QStringLiteral("Velmo-PC"));
    // No display name: Qt would append it to every caption ("Velmo-PC  -
    // Addresses — Velmo-PC"). The desktop entry names the program on the
    // task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmo-pc"));
}

TEditor::TEditor(TUserPort& port) : State(Doc, port), Window(State) {
    Window.show();
    Window.StartRecovery(DefaultRecoveryFolder());
}
