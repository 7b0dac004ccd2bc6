#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/UserPort.h"
#include "palm/Registry.h"

// One Palm Desktop user as users.dat names it.
struct TPalmUser {
    std::uint16_t UserId = 0;
    char UserName[33] = {};   // up to 32 bytes and a NUL
    char UserFolder[33] = {}; // likewise
};

// The Palm Desktop users, the last-used one and the desktop folder, read once
// at start-up from the registry and users.dat.
class TUserData {
public:
    // Reads the registry and users.dat; errors go to the port.
    TUserData(TRegistry& registry, TUserPort& port);
    ~TUserData();

    int GetUserCount() const { return UserCount; }
    int GetCurrentUser() const { return CurrentUser; }
    std::string GetDesktopPath() const;
    std::uint16_t GetUserId(int index) const;
    std::string GetUserName(int index) const;
    std::string GetUserFolder(int index) const;
    // Creates the install folder of user index and marks the install value
    // for HotSync. False (folder untouched) when there are no users or the
    // HotSync Manager key is missing.
    bool PrepareInstall(int index, std::string& installFolder);

private:
    void ReadUsersFile();

    TRegistry& Registry_;
    TUserPort& Port_;
    std::uint8_t UserCount = 0;
    std::int32_t CurrentUser = 0;
    char DesktopPath[257] = {};
    char LastUserName[33] = {};
    std::vector<TPalmUser> Users;
};
