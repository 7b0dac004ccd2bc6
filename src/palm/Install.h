#pragma once

#include <optional>
#include <string>

#include "document/Document.h"
#include "document/UserPort.h"
#include "palm/UserData.h"

// The path of the copy that Install writes into installFolder: the file
// name part of fileName, with the extension ".pdb".
std::string InstallCopyPath(const std::string& installFolder, const std::string& fileName);

// Before installing over what the handheld holds: when the user's HotSync
// backup folder holds a database of the same name (by its header) changed
// after the file the table was opened from (or any, for a table not opened
// from a file), the question to ask; nullopt when there is nothing to ask.
std::optional<std::string> NewerBackupQuestion(const TDocument& doc, TUserData& userData,
                                               int installUserIndex);

// File > Install: marks the pending install of Palm user installUserIndex
// for HotSync and puts a copy of the database into that user's install
// folder. With backupAtHotsync the database is saved to its own file first,
// exactly as File > Save does, and the copy follows only when that worked.
// Failures have shown their own message; on success a closing message says
// what was done. True when the copy was written. Unless overNewer, the
// question above comes first (No, the default, stops the install).
bool InstallForHotSync(TDocument& doc, TUserPort& port, TUserData& userData, int installUserIndex,
                       bool backupAtHotsync, bool overNewer = false);
