#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ConsolePort.h"

namespace {
// Qt's own notes (a missing runtime folder and the like) are none of the
// commands' messages; only its errors get through.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// A command whose output did not reach standard output (a full disk, a
// pipe that refuses it) has failed, whatever it did besides. A reader that
// went away ends velmo by SIGPIPE before this, as for any other tool.
int Finish(int status) {
    std::string why;
    if (!StandardOutputWritten(why)) {
        std::fprintf(stderr, "velmo: cannot write to standard output: %s\n", why.c_str());
        return 1;
    }
    return status;
}
} // namespace

// velmo: the editor's commands from the command line, for scripts.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    TCliOptions options;
    std::string error;
    if (!ParseCommandLine(args, options, error)) {
        std::fprintf(stderr, "velmo: %s (see velmo --help)\n", error.c_str());
        return 2;
    }
    if (options.Command == TCliCommand::Help) {
        std::fputs(UsageText(), stdout);
        return Finish(0);
    }
    if (options.Command == TCliCommand::Version) {
        std::puts("Velmo-PC " VELMO_VERSION);
        return Finish(0);
    }

    qInstallMessageHandler(QtMessage);
    // Qt sees no argument of ours: it would take some for its own options.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (options.Command == TCliCommand::Print) {
        // Pages are drawn for a file only, so no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
    } else {
        app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
    }
    return Finish(RunCommand(options));
}
