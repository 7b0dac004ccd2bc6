#pragma once

#include <string>

// Windows only: the platform encoding (the ANSI code page) and the system's
// UTF-16. The Windows backends talk to the system in UTF-16 and convert
// here, without best fit: a character the ANSI code page lacks becomes '?',
// as it does everywhere else, never a look-alike that may name another
// file or another user.
std::wstring PlatformToWide(const std::string& text);
std::string WideToPlatform(const std::wstring& wide);

// The system's words for an error number of GetLastError, without the
// closing full stop and line break.
std::string SystemErrorText(unsigned long error);
