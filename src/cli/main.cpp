#include <QCoreApplication>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ConsolePort.h"
#include "cli/Uncaught.h"

#ifdef _WIN32
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#else
#include <climits>
#include <filesystem>
#include <unistd.h>
#endif

namespace {
// The drawing of velmo print lives in a helper program, so that the other
// commands load no GUI library: beside velmo in the build, in
// libexec/velmo-pc when installed.
#ifdef _WIN32
QString PrintHelper() {
    const QString name = QStringLiteral("velmo-print.exe");
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& path :
         {here.filePath(name), here.filePath(QStringLiteral("../libexec/velmo-pc/") + name)})
        if (QFileInfo(path).isExecutable())
            return QDir::cleanPath(path);
    return QString();
}

// Runs the helper with velmo's own arguments, standard input, output and
// error; its exit status is velmo's.
int RunPrintHelper(int argc, char** argv) {
    const QString helper = PrintHelper();
    if (helper.isEmpty()) {
        std::fprintf(stderr, "velmo: the print helper velmo-print is not installed\n");
        return 1;
    }
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(helper, args);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "velmo: the print helper failed: %s\n",
                     process.errorString().toLocal8Bit().constData());
        return 1;
    }
    return process.exitCode();
}
#else
// Found from the program's own file without Qt, which velmo would set up
// only to hand over.
std::string PrintHelper() {
    std::string self(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size())
        return std::string();
    self.resize(static_cast<std::size_t>(length));
    const std::filesystem::path here = std::filesystem::path(self).parent_path();
    for (const std::filesystem::path& path :
         {here / "velmo-print", (here / "../libexec/velmo-pc/velmo-print").lexically_normal()})
        if (::access(path.c_str(), X_OK) == 0)
            return path.string();
    return std::string();
}

// The helper takes velmo's place with velmo's own arguments, standard
// input, output and error.
int RunPrintHelper(int argc, char** argv) {
    const std::string helper = PrintHelper();
    if (helper.empty()) {
        std::fprintf(stderr, "velmo: the print helper velmo-print is not installed\n");
        return 1;
    }
    std::vector<char*> args(argv, argv + argc);
    args[0] = const_cast<char*>(helper.c_str());
    args.push_back(nullptr);
    std::fflush(nullptr);
    ::execv(helper.c_str(), args.data());
    std::fprintf(stderr, "velmo: the print helper failed: %s\n", std::strerror(errno));
    return 1;
}
#endif

// The command line's command, options filled in as they are read.
int Run(int argc, char** argv, TCliOptions& options) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    if (!ParseCommandLine(args, options, error)) {
        std::fprintf(stderr, "velmo: %s (see velmo --help)\n", EscapeControls(error).c_str());
        return 2;
    }
    if (options.Command == TCliCommand::Help) {
        // Longer than the output's buffer: a failing write is told by its
        // own cause, not as a mere error of the stream at the end.
        std::string usage = UsageText(options.HelpTopic);
        usage.pop_back(); // its last line break, which PrintLine adds
        PrintLine(usage);
        return FinishCommand(0);
    }
    if (options.Command == TCliCommand::Version) {
        std::puts("Velmo-PC " VELMO_VERSION);
        return FinishCommand(0);
    }

#ifndef _WIN32
    // Handed over before Qt is set up: the helper sets up what it needs.
    if (options.Command == TCliCommand::Print)
        return RunPrintHelper(argc, argv);
#endif
    ShowOnlyQtErrors();
    // Qt sees no argument of ours: it would take some for its own options.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(qtArgc, qtArgv);
#ifdef LC_MESSAGES
    // Qt took the user's locale; the system's words in velmo's messages stay
    // English like the rest of them.
    std::setlocale(LC_MESSAGES, "C");
#endif
#ifdef _WIN32
    if (options.Command == TCliCommand::Print)
        return RunPrintHelper(argc, argv);
#endif
    const int status = RunCommand(options);
    const int finished = FinishCommand(status);
    // diff says trouble with 2, as diff and cmp do: 1 means "they differ".
    if (options.Command == TCliCommand::Diff && finished != status)
        return 2;
    return finished;
}
} // namespace

// velmo: the editor's commands from the command line, for scripts.
int main(int argc, char** argv) {
    TCliOptions options;
    return RunCatchingAll(options, [&] { return Run(argc, argv, options); });
}
