#include "cli/ConsolePort.h"

#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dbfile/AnsiText.h"

std::string ConsoleText(const std::string& ansi) {
    QString text = FromAnsi(ansi);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.toStdString();
}

namespace {
int OutputError = 0; // the first failure of a write to standard output

void WriteLine(std::FILE* stream, const std::string& utf8) {
    const bool ok = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() &&
                    std::fputc('\n', stream) != EOF && std::fflush(stream) == 0;
    if (!ok && stream == stdout && OutputError == 0)
        OutputError = errno ? errno : EIO;
}
} // namespace

void PrintLine(const std::string& utf8) {
    WriteLine(stdout, utf8);
}

void PrintError(const std::string& utf8) {
    WriteLine(stderr, utf8);
}

bool StandardOutputWritten(std::string& why) {
    if (std::fflush(stdout) != 0 && OutputError == 0)
        OutputError = errno ? errno : EIO;
    if (OutputError == 0 && std::ferror(stdout))
        OutputError = EIO;
    if (OutputError == 0)
        return true;
    why = std::strerror(OutputError);
    return false;
}

TMsgResult TConsolePort::MessageBox(const std::string& text, const std::string&, TMsgIcon icon,
                                    TMsgButtons buttons, TMsgResult) {
    PrintError(ConsoleText(text));
    ++Shown_;
    if (icon == TMsgIcon::Error)
        ++Errors_;
    switch (buttons) {
    case TMsgButtons::OkCancel:
        return GoOn_ ? TMsgResult::Ok : TMsgResult::Cancel;
    case TMsgButtons::YesNo:
        return GoOn_ ? TMsgResult::Yes : TMsgResult::No;
    case TMsgButtons::Ok:
        break;
    }
    return TMsgResult::Ok;
}

namespace {
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
} // namespace

void ShowOnlyQtErrors() {
    qInstallMessageHandler(QtMessage);
}

int FinishCommand(int status) {
    std::string why;
    if (!StandardOutputWritten(why)) {
        std::fprintf(stderr, "velmo: cannot write to standard output: %s\n", why.c_str());
        return 1;
    }
    return status;
}
