/*
 * Checks how TUserData finds the Palm Desktop folder through the registry, reads the users from
 * its users.dat and prepares a user's Install folder. The tests share one fixture, made anew for
 * each: a temporary folder, a registry file and a port that records message boxes. A test writes
 * the registry, and users.dat where it matters, before it constructs TUserData, because the
 * constructor already reads both and shows its boxes. After that the getters, the recorded boxes
 * and, for PrepareInstall, the text of the registry file are compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DeviceNodes.h"
#include "FakeUserPort.h"
#include "TempDir.h"
#include "files/AnsiText.h"
#include "palm/RegistryFile.h"
#include "palm/UserData.h"

namespace {
// Builds one user entry: the id in two bytes, low byte first, two zero bytes, then name and
// folder, each behind a length byte, and a closing zero. Entry(1, "Ann", "AnnF") gives 01 00 00 00
// 03 Ann 04 AnnF 00, 14 bytes. A length byte holds no more than 255.
std::string Entry(std::uint16_t id, const std::string& name, const std::string& folder) {
    std::string s;
    s += static_cast<char>(id & 0xFF);
    s += static_cast<char>(id >> 8);
    s += std::string(2, '\0');
    s += static_cast<char>(name.size()) + name;
    s += static_cast<char>(folder.size()) + folder;
    s += '\0';
    return s;
}

std::string UsersDat() {
    std::string s(13, '\0');
    s[0] = 3;
    // The length is given because the marker begins with a zero byte; from the bare literal the
    // string would come out empty.
    const std::string marker("\x00\x00\x01\x80", 4);
    // The marker stands between entries, not before the first. In all this makes 13 + 14 + 4 + 21
    // + 4 + 20 = 76 bytes. Indexes 0, 1 and 2 carry the ids 1, 2 and 7, so a mix-up of index and
    // id shows.
    return s + Entry(1, "Ann", "AnnF") + marker + Entry(2, "Alpha", "AlphaUser") + marker +
           Entry(7, "J\xFCrgen", "J\xFCrgenF");
}

// Members are initialised in the order they are declared, so Dir has to come before the paths made
// from it, and RegPath before Reg. Reg exists before a test has written the file, and some tests
// rewrite it later, so they count on the content being read when it is used, not when Reg is
// constructed.
struct UserDataTest : ::testing::Test {
    TTempDir Dir;
    std::string RegPath = Dir.File("registry.reg");
    std::string Palm = Dir.File("Palm");
    TRegistryFile Reg{QString::fromStdString(RegPath)};
    TFakeUserPort Port;

    UserDataTest() { std::filesystem::create_directory(Palm); }

    // The Palm Desktop keys under one base key; "last" and "path" are left
    // out when empty, the HotSync Manager key when hotSync is false.
    static std::string Keys(const std::string& base, const std::string& last,
                            const std::string& path, bool hotSync = true) {
        const std::string root = "[HKEY_CURRENT_USER\\Software\\" + base + "\\Pilot Desktop\\";
        std::string s = root + "Preferences]\n";
        if (!last.empty())
            s += "\"LastUserName\"=\"" + last + "\"\n";
        // The Core section is written even without a path: the key then opens and only its value
        // is missing.
        s += "\n" + root + "Core]\n";
        if (!path.empty())
            s += "\"Path\"=\"" + path + "\"\n";
        // This section has to stay last. A value added to it then lands at the very end of the
        // file, so the result of PrepareInstall can be compared as the old text plus one line.
        if (hotSync)
            s += "\n" + root + "HotSync Manager]\n\"Install1\"=dword:00000000\n";
        return s;
    }
    void WriteRegistry(const std::string& sections) {
        WriteFileBytes(RegPath, "Windows Registry Editor Version 5.00\n\n" + sections);
    }
};

TEST_F(UserDataTest, ReadsUsersAndLastUser) {
    WriteRegistry(Keys("Palm Computing", "Alpha", Palm));
    WriteFileBytes(Palm + "/users.dat", UsersDat());
    TUserData data(Reg, Port);
    EXPECT_TRUE(Port.Boxes.empty());
    EXPECT_EQ(data.GetDesktopPath(), Palm);
    ASSERT_EQ(data.GetUserCount(), 3);
    // The last user is given as an index into the list: Alpha is at 1, though her id is 2.
    EXPECT_EQ(data.GetCurrentUser(), 1);
    EXPECT_EQ(data.GetUserName(0), "Ann");
    EXPECT_EQ(data.GetUserFolder(1), "AlphaUser");
    EXPECT_EQ(data.GetUserId(2), 7);
    for (int outside : {-1, 3}) {
        EXPECT_EQ(data.GetUserName(outside), "");
        EXPECT_EQ(data.GetUserFolder(outside), "");
        EXPECT_EQ(data.GetUserId(outside), 0);
    }
}

TEST_F(UserDataTest, LastUserNameInPlatformEncodingMatchesPalmName) {
    // The registry holds the name in UTF-8, with C3 BC for the umlaut, while users.dat has the
    // single byte FC. A comparison of the raw bytes would find no match.
    WriteRegistry(Keys("Palm Computing", "J\xC3\xBCrgen", Palm));
    WriteFileBytes(Palm + "/users.dat", UsersDat());
    TUserData data(Reg, Port);
    EXPECT_EQ(data.GetCurrentUser(), 2);
    EXPECT_EQ(data.GetUserName(2), "J\xFCrgen");
}

TEST_F(UserDataTest, FirstBaseKeyThatOpensIsUsed) {
    const std::string other = Dir.File("Other");
    std::filesystem::create_directory(other);
    // A single zero byte reads as a list of no users, without a box. As the other folder lists
    // three, the count tells which one was read.
    WriteFileBytes(other + "/users.dat", std::string(1, '\0'));
    WriteFileBytes(Palm + "/users.dat", UsersDat());
    // The first base key has no Path: no falling back for single values.
    WriteRegistry(Keys("U.S. Robotics", "Ann", "") + Keys("Palm Computing", "Ann", Palm));
    {
        TUserData data(Reg, Port);
        EXPECT_EQ(data.GetUserCount(), 0);
        EXPECT_EQ(data.GetDesktopPath(), "");
    }
    WriteRegistry(Keys("U.S. Robotics", "Ann", other) + Keys("Palm Computing", "Ann", Palm));
    {
        TUserData data(Reg, Port);
        EXPECT_EQ(data.GetDesktopPath(), other);
        EXPECT_EQ(data.GetUserCount(), 0);
    }
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(UserDataTest, NoBaseKeyShowsTheNotInstalledBox) {
    WriteRegistry("[HKEY_CURRENT_USER\\Software\\Palm]\n");
    TUserData data(Reg, Port);
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "The PalmPilot Desktop software is not correctly installed.\r"
                                  "Nevertheless you can use Velmo-PC without problems.");
    EXPECT_EQ(Port.Boxes[0].Caption, "Velmo-PC");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
    EXPECT_EQ(data.GetUserCount(), 0);
    // A text of its own shows that a refused call leaves its output argument as it was.
    std::string folder = "untouched";
    EXPECT_FALSE(data.PrepareInstall(0, folder));
    EXPECT_EQ(folder, "untouched");
}

TEST_F(UserDataTest, MissingValuesLeaveNoUsersOrNoCurrentUser) {
    WriteFileBytes(Palm + "/users.dat", UsersDat());
    WriteRegistry(Keys("Palm Computing", "Alpha", "")); // no Path
    EXPECT_EQ(TUserData(Reg, Port).GetUserCount(), 0);
    WriteRegistry(Keys("Palm Computing", "", Palm)); // no LastUserName
    TUserData data(Reg, Port);
    EXPECT_EQ(data.GetUserCount(), 3);
    // 0 is also Ann's index, so it does not tell a missing last user from the first one.
    EXPECT_EQ(data.GetCurrentUser(), 0);
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(UserDataTest, UnreadableUsersFileIsNamedAndLeavesAnEmptyList) {
    // The box puts the file's path before the system's text.
    const std::string umlaut = Dir.File("J\xC3\xBCrgen"); // the platform's encoding
    std::filesystem::create_directory(umlaut);
    std::string cut = UsersDat(); // cut inside the last entry: the users before it go too
    // Takes off the closing zero of the last entry, which leaves 75 of 76 bytes. All names and
    // folders are still whole, yet the file counts as cut short.
    cut.pop_back();
    const struct {
        const char* What;
        std::string Folder;
        std::optional<std::string> Bytes; // nullopt: no users.dat
    } cases[] = {
        {"missing", Palm, std::nullopt},
        {"cut short", Palm, cut},
        {"in a folder of a non-ASCII name", umlaut, cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string file = c.Folder + "/users.dat";
        // Two cases share the Palm folder, so a file left by an earlier one has to go. Removing
        // one that is not there is no error.
        std::filesystem::remove(file);
        if (c.Bytes)
            WriteFileBytes(file, *c.Bytes);
        // The probe gets the system's own words for a file that does not open. If it does open,
        // only the length is wrong, and the expected text is a fixed one.
        QFile probe(PathToQString(file));
        const QString systemText =
            probe.open(QIODevice::ReadOnly) ? "Read past end of file" : probe.errorString();
        probe.close();

        WriteRegistry(Keys("Palm Computing", "Ann", c.Folder));
        // The port outlives each turn of the loop; without this the boxes of earlier cases would
        // be counted too.
        Port.Boxes.clear();
        TUserData data(Reg, Port);
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Text, ToAnsi(PathToQString(file) + ": " + systemText));
        EXPECT_EQ(Port.Boxes[0].Caption, "Velmo-PC");
        EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
        EXPECT_EQ(data.GetUserCount(), 0);
        EXPECT_EQ(data.GetCurrentUser(), 0);
        EXPECT_EQ(data.GetUserName(0), "");
    }
    // Boxes still holds the box of the last case, so the folder with the umlaut has to stay last
    // in the table.
    const std::string tail = "/J\xFCrgen/users.dat: Read past end of file"; // code page 1252
    EXPECT_EQ(Port.Boxes[0].Text.substr(Port.Boxes[0].Text.size() - tail.size()), tail);
}

// users.dat is read up to a size no list of users comes near, and only as a
// regular file: a larger one, or a device or pipe in its place (endless, or
// one that holds the open), is refused with the box, not read into memory.
TEST_F(UserDataTest, OversizedOrEndlessUsersFileIsRefused) {
    const std::string file = Palm + "/users.dat";
    struct TCase {
        const char* What;
        std::function<void()> Make;
        const char* Reason;
    };
    // The oversized file begins with a valid list and has 76 + 1048576 = 1048652 bytes, so nothing
    // but its size can be the reason it is refused.
    std::vector<TCase> cases = {
        {"over a MiB", [&] { WriteFileBytes(file, UsersDat() + std::string(1 << 20, '\0')); },
         "File too large"},
        {"a named pipe no program writes to", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         "it is a named pipe (FIFO), not a regular file"},
    };
    // An endless device of our own, through a link.
    const std::string zero = Dir.File("zero");
    std::string why;
    // If the node cannot be made, this case is left out and why keeps the reason for the end of
    // the test.
    if (MakeDeviceNode(zero, TDevice::Zero, why))
        cases.push_back({"a link to an endless device",
                         [&] { std::filesystem::create_symlink(zero, file); },
                         "it is a device, not a regular file"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // This removes the name without opening it: a pipe does not block here, and of a link only
        // the link itself goes.
        std::filesystem::remove(file);
        c.Make();
        WriteRegistry(Keys("Palm Computing", "Ann", Palm));
        Port.Boxes.clear();
        TUserData data(Reg, Port);
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Text, ToAnsi(PathToQString(file)) + ": " + c.Reason);
        EXPECT_EQ(data.GetUserCount(), 0);
    }
    // The skip comes after the loop, so the other cases have been checked by then and a failure
    // among them still counts.
    if (!why.empty())
        GTEST_SKIP() << "the endless device left out: " << why;
}

TEST_F(UserDataTest, PrepareInstallCreatesFolderAndSetsValue) {
    WriteRegistry(Keys("Palm Computing", "Ann", Palm));
    WriteFileBytes(Palm + "/users.dat", UsersDat());
    std::filesystem::create_directory(Palm + "/AlphaUser");
    const std::string before = ReadFileBytes(RegPath);
    TUserData data(Reg, Port);

    std::string folder;
    ASSERT_TRUE(data.PrepareInstall(1, folder));
    EXPECT_EQ(folder, Palm + "/AlphaUser/Install");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Index 1 has the id 2, and the value is named after the id. There was no Install2 yet, so a
    // line is added.
    EXPECT_EQ(ReadFileBytes(RegPath), before + "\"Install2\"=dword:00000001\n");

    // Again: the folder exists already; the value stays as it is.
    ASSERT_TRUE(data.PrepareInstall(1, folder));
    EXPECT_EQ(ReadFileBytes(RegPath), before + "\"Install2\"=dword:00000001\n");

    // No entry chosen: the user part is empty and the id is 0.
    ASSERT_TRUE(data.PrepareInstall(-1, folder));
    // Nothing stands between the two slashes where the user's folder would be; the system takes
    // them as one.
    EXPECT_EQ(folder, Palm + "//Install");
    EXPECT_TRUE(std::filesystem::is_directory(Palm + "/Install"));
    EXPECT_EQ(ReadFileBytes(RegPath),
              before + "\"Install2\"=dword:00000001\n\"Install0\"=dword:00000001\n");

    // The existing value of user 1 is set, the Palm name becomes a path.
    std::filesystem::create_directory(Palm + "/AnnF");
    ASSERT_TRUE(data.PrepareInstall(0, folder));
    // Index 0 has the id 1, whose value Keys wrote as 0. It changes in place and not at the end,
    // hence the search.
    EXPECT_NE(ReadFileBytes(RegPath).find("\"Install1\"=dword:00000001\n"), std::string::npos);
    ASSERT_TRUE(data.PrepareInstall(2, folder));
    EXPECT_EQ(PathToQString(folder),
              QString::fromStdString(Palm) + QString::fromUtf8("/J\xC3\xBCrgenF/Install"));
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(UserDataTest, PrepareInstallWithoutHotSyncOrBaseKey) {
    WriteRegistry(Keys("Palm Computing", "Ann", Palm, false));
    WriteFileBytes(Palm + "/users.dat", UsersDat());
    TUserData data(Reg, Port);
    const std::string before = ReadFileBytes(RegPath);
    std::string folder;
    // The folder comes first (its parent exists only for AnnF), no message.
    std::filesystem::create_directory(Palm + "/AnnF");
    EXPECT_FALSE(data.PrepareInstall(0, folder));
    // The missing HotSync Manager key makes the call fail, but the folder made before that stays,
    // and its path is still handed back.
    EXPECT_EQ(folder, Palm + "/AnnF/Install");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(Port.Boxes.empty());
    EXPECT_EQ(ReadFileBytes(RegPath), before);

    // One level only: the missing user folder is not made.
    EXPECT_FALSE(data.PrepareInstall(1, folder));
    EXPECT_FALSE(std::filesystem::exists(Palm + "/AlphaUser"));

    // Empties the registry under a TUserData that is already constructed. PrepareInstall notices,
    // so it looks for the keys again when called. Its box has a text and caption that differ from
    // the constructor's.
    WriteRegistry("");
    EXPECT_FALSE(data.PrepareInstall(0, folder));
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "The Pilot DeskTop Software is not Correctly Installed");
    EXPECT_EQ(Port.Boxes[0].Caption, "Korbit");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
}
} // namespace
