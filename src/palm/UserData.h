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
// are cut to 32 bytes.
struct TUsersFile {
    std::vector<TPalmUser> Users;
    std::int32_t CurrentUser = 0;
};
std::optional<TUsersFile> ParseUsersFile(std::string_view bytes, const std::string& lastUserName);

// The Palm Desktop users, the last-used one and the desktop folder, read once
// at start-up from the registry and users.dat.
//
// The user chosen for Install is no part of this object: TPalmUsers keeps
// it beside, set from GetCurrentUser() right after creating the TUserData
// and replaced by DB Properties.
class TUserData {
public:
    // Reads the registry and users.dat; errors go to the port.
    TUserData(TRegistry& registry, TUserPort& port);
    ~TUserData();
    TUserData(const TUserData&) = delete;
    TUserData& operator=(const TUserData&) = delete;

    int GetUserCount() const { return UserCount; }
    int GetCurrentUser() const { return CurrentUser; }
    std::string GetDesktopPath() const;
    // 0, or empty, when index is outside 0..GetUserCount()-1.
    std::uint16_t GetUserId(int index) const;
    std::string GetUserName(int index) const;
    std::string GetUserFolder(int index) const;
    // Creates the install folder of user index (installFolder gets its path)
    // and marks the install value for HotSync. False, with installFolder
    // untouched, when there are no users; false when the HotSync Manager key
    // is missing.
    bool PrepareInstall(int index, std::string& installFolder);

private:
    TRegistry::Key OpenBaseKey();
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
};

// The Palm users of the run and the one Install prepares for. Data is made
// at start-up and freed at shutdown; it is null before and after.
struct TPalmUsers {
    std::unique_ptr<TUserData> Data;
    int InstallUserIndex = 0;
    bool CanInstall() const { return Data && Data->GetUserCount() > 0; }
};
