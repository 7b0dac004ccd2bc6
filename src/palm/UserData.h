#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/UserPort.h"
#include "palm/Registry.h"

// One Palm Desktop user as users.dat names it. Names are code page 1252.
struct TPalmUser {
    std::uint16_t UserId = 0;
    char UserName[33] = {};   // up to 32 bytes and a NUL
    char UserFolder[33] = {}; // likewise
};

// The users of a users.dat image and the index of the one named
// lastUserName (0 when none is; the last of equal names wins). nullopt when
// the bytes end before a byte the reader needs. Longer names and folders
// are cut to 32 bytes. A user whose folder name would lead out of the Palm
// Desktop folder (FolderNameFault) is left out, and LeftOut says which and
// why, one sentence each in code page 1252.
struct TUsersFile {
    std::vector<TPalmUser> Users;
    std::int32_t CurrentUser = 0;
    std::vector<std::string> LeftOut;
};
std::optional<TUsersFile> ParseUsersFile(std::string_view bytes, const std::string& lastUserName);

// What makes a user folder name unfit to be one folder inside the Palm
// Desktop folder: a path separator, "." or "..", a drive letter or ':', a
// control character. Empty when it is fit.
std::string FolderNameFault(std::string_view folder);

// The box that says Palm Desktop is missing.
extern const char kPalmDesktopMissing[];

// The keys below the current user's hive that Palm Desktop keeps its
// settings in, the first that opens being used.
extern const char* const kPalmBaseKeys[2];

// The Palm Desktop users, the last-used one and the desktop folder, read once
// at start-up from the registry and users.dat.
//
// The user chosen for Install is no part of this object: TPalmUsers keeps
// it beside, set from GetCurrentUser() right after creating the TUserData
// and replaced by DB Properties.
class TUserData {
public:
    // Reads the registry and users.dat; errors go to the port, that Palm
    // Desktop is missing only when sayWhenMissing.
    TUserData(TRegistry& registry, TUserPort& port, bool sayWhenMissing = true);
    ~TUserData();
    TUserData(const TUserData&) = delete;
    TUserData& operator=(const TUserData&) = delete;

    int GetUserCount() const { return UserCount; }
    int GetCurrentUser() const { return CurrentUser; }
    // Palm Desktop's keys were found (users or not).
    bool DesktopFound() const { return Found_; }
    // "Path" as the registry holds it.
    std::string GetDesktopPath() const;
    // That folder on this system (a Wine prefix's Windows path becomes a
    // Unix one); empty when it leads nowhere.
    const std::string& GetDesktopFolder() const { return DesktopFolder_; }
    // 0, or empty, when index is outside 0..GetUserCount()-1.
    std::uint16_t GetUserId(int index) const;
    std::string GetUserName(int index) const;
    std::string GetUserFolder(int index) const;
    // Creates the install folder of user index (installFolder gets its path)
    // and marks the install value for HotSync. False, with installFolder
    // untouched, when there are no users; false when the HotSync Manager key
    // is missing.
    bool PrepareInstall(int index, std::string& installFolder);
    // The folder where HotSync keeps the last copy of each of that user's
    // databases from the handheld; empty when there is none to look in.
    std::string BackupFolder(int index);

private:
    TRegistry::Key OpenBaseKey();
    // DesktopPath with the names below it, on this system; empty with the
    // reason in why when it leads nowhere.
    std::string LocalFolder(const std::vector<std::string>& below, std::string& why);
    void ReadUsersFile();
    // Both in the platform's encoding.
    void ReportIoError(const std::string& path, const std::string& text);
    bool ValidIndex(int index) const;

    TRegistry& Registry_;
    TUserPort& Port_;
    std::uint8_t UserCount = 0;
    std::int32_t CurrentUser = 0;
    char DesktopPath[257] = {};
    char LastUserName[33] = {};
    std::vector<TPalmUser> Users;
    bool Found_ = false;
    std::string DesktopFolder_;
};

// The Palm users of the run and the one Install prepares for. Data is made
// at start-up and freed at shutdown; it is null before and after.
struct TPalmUsers {
    std::unique_ptr<TUserData> Data;
    int InstallUserIndex = 0;
    bool CanInstall() const { return Data && Data->GetUserCount() > 0; }
};
