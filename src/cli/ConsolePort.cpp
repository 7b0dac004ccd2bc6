#include "cli/ConsolePort.h"

#include <QString>
#include <cstdio>

#include "dbfile/AnsiText.h"

std::string ConsoleText(const std::string& ansi) {
    QString text = FromAnsi(ansi);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.toStdString();
}

namespace {
void WriteLine(std::FILE* stream, const std::string& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}
} // namespace

void PrintLine(const std::string& utf8) {
    WriteLine(stdout, utf8);
}

void PrintError(const std::string& utf8) {
    WriteLine(stderr, utf8);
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
