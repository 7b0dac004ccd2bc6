#pragma once

#include <QString>
#include <string>

// Table texts are code page 1252 bytes; Qt speaks UTF-16. These two are the
// only crossing. A character that code page 1252 cannot hold becomes '?'.
QString FromAnsi(const std::string& bytes);
std::string ToAnsi(const QString& text);
// True when every character of text has a code page 1252 byte.
bool IsAnsiRepresentable(const QString& text);

// Paths are kept as std::string in the platform's own file-name encoding.
QString PathToQString(const std::string& path);
std::string QStringToPath(const QString& path);
