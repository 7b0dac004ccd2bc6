#pragma once

#include <string>
#include <string_view>

#include "document/UserPort.h"
#include "files/AtomicFile.h"

// Opens out (the writer of path) for a command of the user's. A target
// refused for what it is (another user's link in a shared folder, a pipe no
// program reads) is said in a box of its own words, "PATH: why"; a
// read-only file is replaced only when the user says so. False when out did
// not open; said then tells whether the user has been told why (if not, the
// caller shows its own failure).
bool OpenOutputFile(TAtomicFile& out, TUserPort& port, const std::string& path, bool& said);

// Writes bytes as the whole file at path for a command of the user's, the
// target refused or asked about as OpenOutputFile does. False when it was
// not written: said tells whether the user has been told why, else error
// holds the system's words.
bool WriteWholeOutputFile(const std::string& path, std::string_view bytes, TUserPort& port,
                          std::string& error, bool& said);

// After a write that keeps a backup: a warning when the former file could
// not be kept, "PATH: the former file could not be kept as NAME: why". The
// write itself has succeeded.
void SayLostBackup(const TAtomicFile& out, TUserPort& port, const std::string& path);
