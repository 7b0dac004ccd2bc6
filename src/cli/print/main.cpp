#include <QGuiApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ConsolePort.h"
#include "cli/Uncaught.h"
#include "print/render/PrintRender.h"

namespace {
int Run(int argc, char** argv, TCliOptions& options) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    if (!ParseCommandLine(args, options, error) || options.Command != TCliCommand::Print) {
        std::fprintf(stderr, "velmo-print: run by velmo print FILE.pdb OUT.pdf\n");
        return 2;
    }
    ShowOnlyQtErrors();
    // Pages are drawn for a file only, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    return FinishCommand(
        RunCommand(options, [](const TDocument& doc, const std::string& pdf, TUserPort& port) {
            return PrintTableToPdf(doc, pdf, port);
        }));
}
} // namespace

// velmo-print: velmo's print command, run by velmo with its own arguments.
// Apart from velmo because only the drawing needs the GUI libraries.
int main(int argc, char** argv) {
    TCliOptions options;
    return RunCatchingAll(options, [&] { return Run(argc, argv, options); });
}
