/*
 * Converts table texts between code page 1252 bytes and UTF-16 one character at a time, and paths
 * through Qt's file-name encoding; outside Windows, two more functions chain both conversions.
 */
#include "files/AnsiText.h"

#include <QFile>

#include "document/Cp1252.h"
#include "files/PlatformText.h"

QString FromAnsi(const std::string& bytes) {
    QString out;
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar* p = out.data();
    // Read as unsigned, so that bytes from 0x80 up do not turn negative where char is signed.
    for (unsigned char b : bytes)
        *p++ = QChar(static_cast<char16_t>(Cp1252ToUnicode(b)));
    return out;
}

std::string ToAnsi(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        // ch keeps the high half, which has no byte: "A", an emoji of two units and "B" give
        // "A?B".
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i; // one character outside the BMP, one '?'
        const int b = UnicodeToCp1252(ch);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

bool IsAnsiRepresentable(const QString& text) {
    for (QChar ch : text)
        if (UnicodeToCp1252(ch.unicode()) < 0)
            return false;
    return true;
}

QString PathToQString(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string QStringToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

#ifndef _WIN32
// Goes through UTF-16; a name with characters beyond code page 1252 does not come back whole from
// AnsiToPlatform.
std::string PlatformToAnsi(const std::string& text) {
    return ToAnsi(PathToQString(text));
}

std::string AnsiToPlatform(const std::string& text) {
    return QStringToPath(FromAnsi(text));
}
#endif
