/*
 * Turns the message boxes and questions of the editor's code into lines on standard error and
 * answers them from flags given beforehand. A box runs through Wording, which rephrases it, then
 * Say, which puts the subject in front, then PrintError. The subject has to be set before the work
 * that may show a box, since the prefix and the reason of a failed open or write both come from
 * it. Output lines go through PrintLine, whose first failure stays in OutputError until
 * FinishCommand turns it into status 1.
 */
#include "cli/ConsolePort.h"

#include "document/Cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/AnsiText.h"
#include "files/AtomicFile.h"
#include "files/InputFile.h"
#include "files/OutputFile.h"
#include "files/PathNames.h"
#include "textio/TextExchange.h"

std::string EscapeControls(const std::string& utf8) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size());
    auto hex = [&](unsigned char b) {
        out += "\\x";
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    // A C1 character is two bytes in UTF-8, 0xC2 and then its own code, so the pair is taken
    // together: C2 9B gives \x9b. A backslash passes as it is; the result is for reading, not for
    // decoding.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b == '\n')
            out += "\\n";
        else if (b == '\r')
            out += "\\r";
        else if (b == '\t')
            out += "\\t";
        else if (b < 0x20 || b == 0x7F)
            hex(b);
        else if (b == 0xC2 && i + 1 < utf8.size() &&
                 static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) // U+0080..U+009F
            hex(static_cast<unsigned char>(utf8[++i]));
        else if (b < 0x80)
            out += static_cast<char>(b);
        else {
            // A character whole, or a byte that is none (a file name of
            // another encoding) as \xff.
            const char* p = utf8.data() + i;
            char32_t ch;
            if (DecodeUtf8(p, utf8.data() + utf8.size(), ch, TUtf8Mode::Strict)) {
                out.append(utf8.data() + i, p);
                // p stands past the character; one less, because the loop adds one. Three bytes
                // from i = 4 leave p at 7 and i at 6.
                i = static_cast<std::size_t>(p - utf8.data()) - 1;
            } else {
                hex(b);
            }
        }
    }
    return out;
}

// Converted first, escaped second: 0x80 is the euro sign in code page 1252, but as a lone byte of
// UTF-8 it would come out as \x80.
std::string ConsoleText(const std::string& ansi) {
    return EscapeControls(FromAnsi(ansi).toStdString());
}

namespace {
// Why a file cannot be opened, in the words of the open that failed.
std::string OpenFailure(const std::string& path) {
    if (path.empty() || path == kStandardStream)
        return "standard input cannot be read";
    const std::string& why = TInputFile::LastFailure();
    return why.empty() ? std::string("in use by another program") : why;
}

// Why a file cannot be written: the folder tells most; else the system's
// last word, which the failed write has just left.
std::string WriteFailure(const std::string& path, int error) {
    if (!path.empty() && path != kStandardStream) {
        const QFileInfo target(PathToQString(path));
        const QFileInfo folder(target.absolutePath());
        if (target.isDir())
            return "Is a directory";
        // Asked before isDir, which a missing folder fails too and would then be called not a
        // directory.
        if (!folder.exists())
            return std::strerror(ENOENT);
        if (!folder.isDir())
            return std::strerror(ENOTDIR);
        // A file yet to be made is not writable either, so the target's own permission counts only
        // once it exists.
        if (!folder.isWritable() || (target.exists() && !target.isWritable()))
            return std::strerror(EACCES);
    }
    return error ? std::strerror(error) : "the disk refused it";
}
} // namespace

std::string TConsolePort::Wording(const std::string& text) const {
    // Saved at once: the conversions below may change errno before WriteFailure needs it.
    const int error = errno;
    if (text == "It's not a Velmo database!")
        return "not a Velmo database";
    if (text == ImportOpenErrorText)
        return "cannot open: " + OpenFailure(Subject_);
    if (text == ExportSaveErrorText)
        return "cannot write: " + WriteFailure(Subject_, error);
    if (text == ImportReadErrorText)
        return "cannot read";
    if (text == ImportFormatQuestionText) {
        // FormatCause may be unset or have nothing to say; both get the general cause.
        std::string cause = FormatCause ? FormatCause() : "";
        if (cause.empty())
            cause = "the lines do not all have the same fields";
        return cause + (GoOn_ ? "; imported anyway (--yes)" : "; --yes imports it anyway");
    }
    QString line = FromAnsi(text);
    // A box that names the file starts with it; the line says it first.
    const QString subject = PathToQString(Subject_);
    // Say puts the subject in front again, so "a.pdb: is empty" becomes "is empty". With no
    // subject the leads would be bare punctuation, hence the test.
    for (const QString& lead : {subject + QStringLiteral(": "), subject + QLatin1Char(' ')})
        if (!Subject_.empty() && line.startsWith(lead)) {
            line.remove(0, lead.size());
            break;
        }
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList parts = line.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The last part keeps its full stop: "It failed.", a blank line and "Try again." give "It
    // failed; Try again."
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        if (parts[i].endsWith(QLatin1Char('.')))
            parts[i].chop(1);
    return EscapeControls(parts.join(QStringLiteral("; ")).toStdString());
}

void TConsolePort::Say(const std::string& utf8) const {
    PrintError("velmo: " + (Subject_.empty() ? std::string() : EscapeControls(Subject_) + ": ") +
               utf8);
}

namespace {
int OutputError = 0; // the first failure of a write to standard output

void WriteLine(std::FILE* stream, const std::string& utf8) {
    const bool ok = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() &&
                    std::fputc('\n', stream) != EOF && std::fflush(stream) == 0;
    // Only the first failure of standard output is kept, as its errno names the cause. EIO stands
    // in when errno is 0, which would read as success.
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
    // The stream's error flag also tells of writes that bypassed WriteLine; their errno is gone,
    // so the cause is EIO.
    if (OutputError == 0 && std::ferror(stdout))
        OutputError = EIO;
    if (OutputError == 0)
        return true;
    why = std::strerror(OutputError);
    return false;
}

TMsgResult TConsolePort::MessageBox(const std::string& text, const std::string&, TMsgIcon icon,
                                    TMsgButtons buttons, TMsgResult) {
    Say(Wording(text));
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

TMsgResult TConsolePort::AskReplaceReadOnly(const std::string&, const std::string& path) {
    // Replaced only when told so on the command line.
    if (Force_)
        return TMsgResult::Yes;
    // The question names the file, which need not be the subject (print
    // speaks of its input).
    PrintError("velmo: " + EscapeControls(FromAnsi(path).toStdString()) +
               ": is read-only; --force replaces it");
    ++Shown_;
    ++Errors_;
    return TMsgResult::No;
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
    // A failed write outranks the status given, so 0 and 2 both end as 1.
    if (!StandardOutputWritten(why)) {
        std::fprintf(stderr, "velmo: cannot write to standard output: %s\n", why.c_str());
        return 1;
    }
    return status;
}
