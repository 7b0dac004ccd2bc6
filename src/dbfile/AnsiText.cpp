/*
 * Converts between code page 1252 bytes, Qt strings and file names in the system's encoding. Two
 * helpers map a single byte or UTF-16 unit, and the string functions loop over them. Bytes to text
 * loses nothing; text to bytes puts a question mark for what has no byte, which
 * IsAnsiRepresentable can tell beforehand.
 */
#include "dbfile/AnsiText.h"

#include <QFile>

#include "dbfile/PlatformText.h"

namespace {
// Code page 1252 bytes 0x80..0x9F; the five unassigned ones map to the C1
// controls of the same value, so every byte round-trips.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t ByteToChar(unsigned char b) {
    // Byte 0x80 gives kHigh[0], U+20AC; outside this range byte and character have the same
    // number, so 0xE9 gives U+00E9.
    if (b >= 0x80 && b <= 0x9F)
        return kHigh[b - 0x80];
    return b;
}

// -1 when the character has no byte.
int CharToByte(char16_t ch) {
    // U+0080 to U+009F must go through the table: U+0081 stands at index 1 and gives 0x81, but
    // U+0080 is not there and gives -1.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == ch)
            return 0x80 + i;
    return -1;
}
} // namespace

QString FromAnsi(const std::string& bytes) {
    QString out;
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar* p = out.data();
    for (unsigned char b : bytes)
        *p++ = QChar(ByteToChar(b));
    return out;
}

std::string ToAnsi(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i; // one character outside the BMP, one '?'
        const int b = CharToByte(ch);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

bool IsAnsiRepresentable(const QString& text) {
    for (QChar ch : text)
        if (CharToByte(ch.unicode()) < 0)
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
// Goes through UTF-16, so a file name with characters outside the code page does not survive the
// way there and back.
std::string PlatformToAnsi(const std::string& text) {
    return ToAnsi(PathToQString(text));
}

std::string AnsiToPlatform(const std::string& text) {
    return QStringToPath(FromAnsi(text));
}
#endif
