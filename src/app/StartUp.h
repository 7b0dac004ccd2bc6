#pragma once

#include <functional>
#include <string>
#include <thread>

#include "app/AppState.h"
#include "app/MainWindow.h"
#include "document/Document.h"
#include "document/UserPort.h"

class QWidget;

// The editor as it starts: the application's names, the one table document
// with the state kept beside it, and the main window over them, shown, its
// recovery copies kept (and those of editors no longer running offered). The
// program and the tests that run the editor as a program both start it so.
struct TEditor {
    explicit TEditor(TUserPort& port);

private:
    struct TNames {
        TNames();
    } Names_; // first: the names are set before anything is read

public:
    TDocument Doc;
    TAppState State;
    TMainWindow Window;
};

// The file named on the command line, made absolute, so that the status bar
// and the recent files name it whatever folder the editor runs in later.
std::string NamedFilePath(const char* given);

// Before the application is made: starts reading the file named first on the
// command line, so that its table is ready when the window is. Qt's own
// options (all starting with '-') are still in argv, and are not read.
void ReadNamedFileAhead(int argc, char** argv);

// Made before the application: loads the system's font configuration on a
// thread of its own while the application connects to the display. The
// window's first font needs it (about a third of the start's work); Wait()
// before anything asks for a font, so that it is not loaded twice.
class TFontsAhead {
public:
    TFontsAhead();
    ~TFontsAhead() { Wait(); }
    TFontsAhead(const TFontsAhead&) = delete;
    TFontsAhead& operator=(const TFontsAhead&) = delete;
    void Wait() {
        if (Loading_.joinable())
            Loading_.join();
    }

private:
    std::thread Loading_;
};

// Runs work once window has painted its first frame, from the event loop:
// for what the window does not need before the user sees it.
void AfterFirstFrame(QWidget& window, std::function<void()> work);
