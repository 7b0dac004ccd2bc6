#pragma once

// What the writer, the reader and the callers above them check of a file
// they looked at, so that all say and decide the same.

#ifndef _WIN32
#include <string>
#include <sys/stat.h>

// What st is, in words: "a link", "a folder", "a named pipe (FIFO)",
// "a device", "a socket", "a file" for a regular one.
std::string FileKindText(const struct stat& st);

// The kernel's rule for links in shared folders, as the writer follows it:
// a link in a sticky folder that everyone may write to is followed only for
// the link's owner or the folder's.
bool MayFollowLink(const struct stat& link, const struct stat& folder);
#endif
