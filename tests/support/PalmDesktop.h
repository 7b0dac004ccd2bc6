#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeUserPort.h"
#include "TempDir.h"
#include "palm/RegistryFile.h"
#include "palm/UserData.h"

// A Palm Desktop set-up in a temporary folder: a stand-in registry file
// naming the desktop folder and the last user, the desktop folder with
// users.dat and one folder per user, and a TUserData read from them.
struct TPalmTestUser {
    std::uint16_t Id;
    std::string Name, Folder;
};

// users.dat for users in the folder desktop, and a folder for each user.
inline void WritePalmFolder(const std::string& desktop, const std::vector<TPalmTestUser>& users) {
    std::filesystem::create_directories(desktop);
    std::string dat(13, '\0');
    dat[0] = static_cast<char>(users.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        const TPalmTestUser& u = users[i];
        if (i > 0)
            dat += std::string("\x00\x00\x01\x80", 4);
        dat += static_cast<char>(u.Id & 0xFF);
        dat += static_cast<char>(u.Id >> 8);
        dat += std::string(2, '\0');
        dat += static_cast<char>(u.Name.size()) + u.Name;
        dat += static_cast<char>(u.Folder.size()) + u.Folder;
        dat += '\0';
        std::filesystem::create_directories(desktop + "/" + u.Folder);
    }
    WriteFileBytes(desktop + "/users.dat", dat);
}

class TPalmDesktop {
public:
    // hotSync false leaves out the HotSync Manager key. The key holds a few
    // lines of its own (a value of user 1, a text value) that must survive.
    TPalmDesktop(const TTempDir& dir, std::vector<TPalmTestUser> users, const std::string& lastUser,
                 bool hotSync = true)
        : RegistryPath(dir.File("registry.reg")), DesktopPath(dir.File("Palm")),
          Registry(QString::fromStdString(RegistryPath)) {
        std::filesystem::create_directory(DesktopPath);
        const std::string root = "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\";
        std::string reg = "Windows Registry Editor Version 5.00\n\n; kept as it is\n" + root +
                          "Preferences]\n\"LastUserName\"=\"" + lastUser + "\"\n\n" + root +
                          "Core]\n\"Path\"=\"" + DesktopPath + "\"\n";
        if (hotSync)
            reg += "\n" + root +
                   "HotSync Manager]\n\"Install1\"=dword:00000000\n\"Other\"=\"left alone\"\n";
        WriteFileBytes(RegistryPath, reg);

        WritePalmFolder(DesktopPath, users);
        Data = std::make_unique<TUserData>(Registry, Port);
    }

    std::string InstallFolder(const std::string& userFolder) const {
        return DesktopPath + "/" + userFolder + "/Install";
    }
    std::string RegistryText() const { return ReadFileBytes(RegistryPath); }

    std::string RegistryPath;
    std::string DesktopPath;
    TRegistryFile Registry;
    TFakeUserPort Port; // the boxes of reading the set-up
    std::unique_ptr<TUserData> Data;
};

// Three users; Palm Desktop used Bob last.
inline std::vector<TPalmTestUser> ThreePalmUsers() {
    return {{1, "Ann", "AnnF"}, {2, "Alpha", "AlphaUser"}, {7, "Bob", "BobF"}};
}
