// A database or text file dropped on the main window.

#include "app/MainWindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

#include "files/AnsiText.h"
#include "textio/OpenNamedFile.h"

namespace {
// The one local file of a drop that the window takes; "" for any other drop.
std::string DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls()[0].isLocalFile())
        return std::string();
    const std::string path = QStringToPath(data->urls()[0].toLocalFile());
    return IsOpenableName(path) ? path : std::string();
}
} // namespace

void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event); // an enter is the first move
}

void TMainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (DroppedFile(event->mimeData()).empty())
        event->ignore(); // the pointer shows the refusal
    else
        event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* event) {
    const std::string path = DroppedFile(event->mimeData());
    if (path.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // After the drop has ended, so that the program it came from is not kept
    // waiting while the questions are asked.
    QTimer::singleShot(0, this, [this, path] { OpenFile(path); });
}
