#pragma once

#include <string>

// The one rule for texts that cross the platform layers (the registry port,
// the settings file, file names): they are in the platform's 8-bit
// encoding, the ANSI code page on Windows and UTF-8 elsewhere, so that a
// path read from one can be handed to the others unchanged. Table and Palm
// texts are code page 1252; these two convert between the two encodings. A
// character that the target encoding cannot hold becomes '?'.
std::string PlatformToAnsi(const std::string& text);
std::string AnsiToPlatform(const std::string& text);
