#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

// Ends the process as soon as the window watched has shown its first frame:
// the expose that paints it is handled here, a round trip to the X server
// makes sure that the server has drawn it, and the process goes without its
// tear-down (nor any other event). The start-up figures are the time to a
// window the user sees.
class TFirstFrame : public QObject {
public:
    TFirstFrame() { qApp->installEventFilter(this); }
    void Watch(QWidget& window) { Window_ = &window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || !Window_ || watched != Window_->windowHandle() ||
            !Window_->windowHandle()->isExposed())
            return false;
        watched->event(event); // paints and flushes the frame
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t* c = x11->connection();
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        _exit(0);
    }

private:
    QWidget* Window_ = nullptr;
};
