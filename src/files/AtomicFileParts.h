#pragma once

// The pieces of the one writer that its files share: the folder-relative
// steps of a write, temporary names, and the checks of the kernel's rules
// for shared folders. For files/ alone.

#ifndef _WIN32
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "files/TempName.h"

namespace atomicfile {
extern bool UnnamedAllowed;
extern bool SyncToDisk;
extern int PipeWaitMs;

constexpr int kMaxLinks = 40;
// How many random temporary names are tried before a write gives up.
constexpr int kTempAttempts = 20;
constexpr std::size_t kRandomDigits = 8;
#ifdef O_PATH
constexpr int kLookOnly = O_PATH;
#else
constexpr int kLookOnly = O_RDONLY;
#endif

std::string SystemText(int error);

std::string JoinPath(const std::string& folder, const std::string& name);

std::string MakeTempName(const std::string& folder, const std::string& name);

bool IsTempNameOf(const std::string& entry, const std::string& prefix);

// Writes all of size bytes, at off unless off is negative.
bool WriteAll(int fd, const char* data, std::size_t size, long long off = -1);

// Some file systems cannot bring a folder to the disk, and some systems
// refuse it on a folder opened for reading.
bool SyncFolderAt(int folder);

// The folder at may be open only to be looked at, which cannot be synced.
bool SyncFolderOf(int at);

// Removes the temporary files of name in folder that no running write holds
// (each holds a lock on its own while it lives). Only files of the user who
// writes are touched, whoever may write to the folder (a shared folder, a
// sticky one): a name is just a name, and another user's file of that name
// is theirs. Each is looked at and removed through the folder's descriptor,
// never by a path a link could turn elsewhere, and only while its name
// still stands for the file that was looked at.
void RemoveLeftTempFilesAt(int at, const std::string& name);

// Whether path (not followed, relative to the folder at) names the file
// that file describes.
bool NamesFileAt(int at, const std::string& path, const struct stat& file);

// Creates a temporary file for name in folder (relative to the folder at;
// folder empty: at itself) and takes its lock: the descriptor, with the
// temporary file's path in temp; -1 with errno set when none could be made.
int CreateTempFileAt(int at, const std::string& folder, const std::string& name, mode_t mode,
                     std::string& temp);

// Gives the temporary file temp the name to in the folder at. Where to
// already names the same file (another write made the same backup a moment
// before), rename does nothing and leaves both names: the temporary one goes
// then too.
bool RenameOverAt(int at, const std::string& temp, const std::string& to);

// Gives the finished temporary file from its name to in the folder at;
// without replace, only a name that is free.
bool RenameTempAt(int at, const std::string& from, const std::string& to, bool replace);

// A sticky folder that others may write to, where the system guards what
// one user leaves for another: links where anyone may write (as the system
// does), named pipes, devices and files also where a group may.
bool GuardsLinks(const struct stat& folder);

bool GuardsEntries(const struct stat& folder);

// Neither the user's own nor the folder owner's.
bool OfAnotherUser(const struct stat& entry, const struct stat& folder);

bool SameInode(const struct stat& a, const struct stat& b);

std::vector<std::string> PathLevels(const std::string& path);

// The text of the link open as fd (named name in the folder at).
bool LinkText(int fd, int at, const std::string& name, std::string& text);

std::string Seconds(int milliseconds);

// Whether the user may not write to the file: an administrator may write to
// any, so for one only a file that no one may write to counts.
bool IsReadOnly(int at, const std::string& name, const struct stat& st);
} // namespace atomicfile
#endif
