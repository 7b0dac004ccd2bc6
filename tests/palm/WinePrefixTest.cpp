/*
 * Checks the way from a Wine prefix on disk to Palm Desktop's settings and users: which prefixes
 * are searched and in what order, when user.reg is accepted, how Windows paths become Unix ones
 * and how a value is written back. MakePrefix and UserReg build a bare prefix in a temporary
 * folder, so that only the last test has to run Wine; it is skipped where Wine is unavailable.
 * Cases that give a file or link to another user run only as root. Reasons for a refusal are
 * compared as text, so a change of wording in the port has to be made here too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "PalmDesktop.h"
#include "TempDir.h"
#include "WineTestPrefix.h"
#include "palm/PalmSettings.h"
#include "palm/WinePrefix.h"

namespace fs = std::filesystem;

namespace {

// Resolves links and dots, so that two spellings of one place compare equal, such as a path
// through dosdevices/d: and one straight into the folder it links to. The weak form also takes a
// path whose last parts do not exist, which the plain canonical would reject with an exception.
std::string Same(const std::string& path) {
    return fs::weakly_canonical(path).string();
}

// user.reg as Wine writes it, with Palm Desktop's folder (none: no keys).
std::string UserReg(const std::string& path = "", const std::string& base = "Palm Computing") {
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to "
                       "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n"
                       "[Software\\\\Wine] 1798982242\n\"x\"=\"y\"\n";
    if (!path.empty()) {
        std::string escaped;
        // The file doubles each backslash in a value: C:\Palm is written as C:\\Palm. The base key
        // is put in as it is, so a caller must not pass one that holds a backslash.
        for (char c : path)
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        text += "\n[Software\\\\" + base + "\\\\Pilot Desktop\\\\Core] 1798982257\n\"Path\"=\"" +
                escaped + "\"\n";
    }
    return text;
}

// Makes the least of a prefix that the tests need: the drive link and user.reg. The link's target
// is relative to dosdevices, so ../drive_c leads to the prefix's own drive_c. Making the link
// throws if it is there already, so call this once for each prefix.
void MakePrefix(const std::string& prefix, const std::string& userReg) {
    fs::create_directories(prefix + "/dosdevices");
    fs::create_directories(prefix + "/drive_c");
    fs::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
    WriteFileBytes(prefix + "/user.reg", userReg);
}

TEST(WinePrefixTest, WindowsPathsLeadWhereWineFindsThem) {
    TTempDir dir;
    const std::string prefix = dir.File("prefix");
    MakePrefix(prefix, UserReg());
    fs::create_directories(prefix + "/drive_c/Program Files/Palm/AnnF");
    fs::create_directories(dir.File("disk/PALM"));
    // Drive d: leads outside the prefix, so a result under it shows that the drive's link was
    // followed and drive_c not simply assumed.
    fs::create_directory_symlink(dir.File("disk"), prefix + "/dosdevices/d:");
    const std::string palm = prefix + "/drive_c/Program Files/Palm";
    // In the path with three "..", the first leads from Program Files to the root of the drive and
    // the other two stay there, as on Windows. They must not climb from drive_c into the prefix.
    const struct {
        const char* Windows;
        std::string Unix; // empty: none, and why says so
        const char* Why = "";
    } cases[] = {
        {"C:\\Program Files\\Palm", palm},
        // Names as Wine finds them: without regard to case, '/' or '\'.
        {"c:/program files/PALM\\annf\\", palm + "/AnnF"},
        // A name not there yet is kept as it is.
        {"d:\\palm\\Install", dir.File("disk/PALM/Install")},
        {"C:\\Program Files\\..\\..\\..\\Program Files\\.\\Palm", palm},
        {"\\\\?\\C:\\Program Files\\Palm", palm},
        {"E:\\Palm", "", "the Wine prefix has no drive E:"},
        {"\\\\server\\share\\Palm", "", "is no path on a drive"},
        {"Palm", "", "is no path on a drive"},
    };
    for (const auto& c : cases) {
        std::string why;
        const std::string unix = WineUnixPath(prefix, QString::fromUtf8(c.Windows), why);
        if (c.Unix.empty()) {
            EXPECT_EQ(unix, "") << c.Windows;
            // Only a part of the reason is looked for, as the table does not give the full text.
            EXPECT_NE(why.find(c.Why), std::string::npos) << c.Windows << ": " << why;
        } else {
            EXPECT_EQ(Same(unix), Same(c.Unix)) << c.Windows << ": " << why;
        }
    }
}

// A link in a shared sticky folder is followed only for its owner or the
// folder's, as the system follows it.
TEST(WinePrefixTest, ALinkOfAnotherUserInASharedFolderIsNotFollowed) {
    // Giving a link to another user takes root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give a link to another user";
    TTempDir dir;
    const std::string prefix = dir.File("prefix");
    MakePrefix(prefix, UserReg());
    const std::string shared = prefix + "/drive_c/shared";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    fs::create_directories(dir.File("elsewhere"));
    // Both links lead to the same folder and differ only in their owner, so the owner alone
    // decides between them.
    fs::create_directory_symlink(dir.File("elsewhere"), shared + "/Palm");
    fs::create_directory_symlink(dir.File("elsewhere"), shared + "/Mine");
    // lchown changes the link itself; chown would follow it and change the folder behind it.
    ASSERT_EQ(::lchown((shared + "/Palm").c_str(), 4242, 4242), 0);
    std::string why;
    EXPECT_EQ(WineUnixPath(prefix, QStringLiteral("C:\\shared\\Palm\\AnnF"), why), "");
    EXPECT_NE(why.find("a link of another user in a shared folder; not followed"),
              std::string::npos)
        << why;
    // The answer keeps the link's name and does not put its target in place of it. AnnF does not
    // exist there and is kept as written.
    EXPECT_EQ(WineUnixPath(prefix, QStringLiteral("C:\\shared\\Mine\\AnnF"), why),
              shared + "/Mine/AnnF")
        << why;
}

TEST(WinePrefixTest, PrefixesAreLookedInInOrder) {
    TTempDir dir;
    TPalmHome home(dir.File("home"));
    const std::string share = home.Home + "/.local/share";
    // b is made before a, while the list expects a first: the order comes from the names, not from
    // when the folders were made.
    for (const char* made : {"/wineprefixes/b", "/wineprefixes/a", "/bottles/bottles/Palm"})
        fs::create_directories(share + made);
    const std::vector<std::string> usual = {home.Home + "/.wine", share + "/wineprefixes/a",
                                            share + "/wineprefixes/b",
                                            share + "/bottles/bottles/Palm"};
    EXPECT_EQ(WinePrefixCandidates(), usual);
    // WINEPREFIX takes the place of ~/.wine at the head of the list; the other places are still
    // searched after it.
    qputenv("WINEPREFIX", "/elsewhere/prefix");
    std::vector<std::string> chosen = usual;
    chosen[0] = "/elsewhere/prefix";
    EXPECT_EQ(WinePrefixCandidates(), chosen);
}

// The stand-in file wins; else the first prefix that holds Palm Desktop's
// keys, each one passed over said why.
TEST(WinePrefixTest, TheSettingsComeFromTheStandInElseTheFirstPrefixWithTheKeys) {
    TTempDir dir;
    TPalmHome home(dir.File("home"));
    const std::string share = home.Home + "/.local/share/wineprefixes/";
    // Four prefixes for one search: .wine has a user.reg without the keys, a has no user.reg, b
    // and c both have the keys. b is found first, under the other base key and with a path that
    // differs from c's.
    MakePrefix(home.Home + "/.wine", UserReg());
    fs::create_directories(share + "a");
    MakePrefix(share + "b", UserReg("C:\\Palm", "U.S. Robotics"));
    MakePrefix(share + "c", UserReg("C:\\Other"));

    TPalmSettingsPlace place = FindPalmSettings();
    EXPECT_EQ(place.Kind, TPalmSettingsPlace::WinePrefix);
    EXPECT_EQ(place.Where, share + "b");
    // c is not named here: the list holds what was passed over on the way to b.
    EXPECT_EQ(place.PassedOver, (std::vector<std::string>{
                                    home.Home + "/.wine: no Palm Desktop settings in its user.reg",
                                    share + "a: no user.reg"}));
    char path[256];
    // Key 0 stands for the root of the user's registry, and the next key is opened relative to the
    // one returned here.
    const TRegistry::Key base = place.Store->OpenKey(0, "Software\\U.S. Robotics");
    const TRegistry::Key core = place.Store->OpenKey(base, "Pilot Desktop\\Core");
    ASSERT_TRUE(place.Store->ReadString(core, "Path", path, sizeof path));
    // The store gives the value as Windows knows it, with single backslashes; turning it into a
    // Unix path is a separate step.
    EXPECT_EQ(std::string(path), "C:\\Palm");

    fs::create_directories(home.Home + "/.config/Velmo-PC");
    WriteFileBytes(home.StandInPath(), "Windows Registry Editor Version 5.00\n");
    place = FindPalmSettings();
    EXPECT_EQ(place.Kind, TPalmSettingsPlace::StandIn);
    EXPECT_EQ(place.Where, home.StandInPath());

    fs::remove(home.StandInPath());
    // With b and c gone only .wine is left, which has no Palm Desktop keys.
    fs::remove_all(share);
    place = FindPalmSettings();
    EXPECT_EQ(place.Kind, TPalmSettingsPlace::Nowhere);
    // Even when nothing was found there is a store to ask, which just holds no keys.
    EXPECT_FALSE(HoldsPalmDesktop(*place.Store));
}

// user.reg is read only as the user's own regular file, never through a
// link or from a pipe (which would hold the read), whatever stands there
// when it is read again.
TEST(WinePrefixTest, UserRegIsReadOnlyAsTheUsersOwnRegularFile) {
    TTempDir dir;
    const std::string good = dir.File("good.reg");
    WriteFileBytes(good, UserReg("C:\\Palm"));
    // The copied and linked files have good content, so a refusal can only come from the kind of
    // file or its owner. What also names the case's prefix folder, so each has to be unique and
    // free of slashes.
    const struct {
        const char* What;
        std::function<void(const std::string&)> Plant; // given the path of user.reg
        const char* Why;                               // empty: read
    } cases[] = {
        {"the user's own file", [&](const std::string& p) { fs::copy_file(good, p); }, ""},
        {"missing", [](const std::string&) {}, "no user.reg"},
        {"a link to a good file", [&](const std::string& p) { fs::create_symlink(good, p); },
         "user.reg is no regular file"},
        {"a named pipe no program writes to",
         [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "user.reg is no regular file"},
        {"a folder", [](const std::string& p) { fs::create_directory(p); },
         "user.reg is no regular file"},
        {"another user's file",
         [&](const std::string& p) {
             fs::copy_file(good, p);
             ASSERT_EQ(::chown(p.c_str(), 4242, 4242), 0);
         },
         "user.reg is not owned by you"},
        {"no registry", [](const std::string& p) { WriteFileBytes(p, "[Software]\n"); },
         "user.reg is no Wine registry file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (std::string(c.What) == "another user's file" && ::geteuid() != 0)
            continue; // giving a file away needs root
        const std::string prefix = dir.File(c.What);
        MakePrefix(prefix, "");
        // MakePrefix has written a user.reg; the place has to be free, as copying, linking and
        // making a pipe or folder fail on a name that exists.
        fs::remove(prefix + "/user.reg");
        c.Plant(prefix + "/user.reg");
        TWineRegistry registry(prefix);
        std::string why;
        // An empty Why stands for a file that loads, and then why has to stay empty too.
        EXPECT_EQ(registry.Load(why), *c.Why == '\0');
        EXPECT_EQ(why, c.Why);
    }

    // Read once, then swapped for a link to another file: refused, and the
    // keys read before are gone with it.
    const std::string prefix = dir.File("swapped");
    MakePrefix(prefix, UserReg("C:\\Palm"));
    TWineRegistry registry(prefix);
    // Opening a key reads the file by itself; no call of Load is needed first.
    ASSERT_NE(registry.OpenKey(0, "Software\\Palm Computing"), 0);
    const std::string other = dir.File("other.reg");
    WriteFileBytes(other, UserReg("C:\\Other", "U.S. Robotics"));
    fs::remove(prefix + "/user.reg");
    fs::create_symlink(other, prefix + "/user.reg");
    EXPECT_EQ(registry.OpenKey(0, "Software\\Palm Computing"), 0);
    // The file behind the link does have this key, so 0 shows that the link was not followed. The
    // line before shows that the old keys are not kept either.
    EXPECT_EQ(registry.OpenKey(0, "Software\\U.S. Robotics"), 0);
    std::string why;
    EXPECT_FALSE(registry.Load(why));
    EXPECT_EQ(why, "user.reg is no regular file");
    // A file of its own in its place again is read anew.
    fs::remove(prefix + "/user.reg");
    fs::copy_file(other, prefix + "/user.reg");
    EXPECT_NE(registry.OpenKey(0, "Software\\U.S. Robotics"), 0);
    EXPECT_EQ(registry.OpenKey(0, "Software\\Palm Computing"), 0);
}

// The users of a prefix, their folders inside it, and users.dat's folder
// names that would lead out of it left out.
TEST(WinePrefixTest, UsersComeFromThePrefixAndStayInItsPalmFolder) {
    TTempDir dir;
    const std::string prefix = dir.File("prefix");
    MakePrefix(prefix, UserReg("C:\\Program Files\\Palm") +
                           "\n[Software\\\\Palm Computing\\\\Pilot Desktop\\\\Preferences]\n"
                           "\"LastUserName\"=\"Bob\"\n");
    const std::string palm = prefix + "/drive_c/Program Files/Palm";
    // Seen from drive_c/Program Files/Palm, three steps up is the prefix itself, so Eve's folder
    // would lie beside drive_c and not in it.
    WritePalmFolder(
        palm,
        {{1, "Ann", "AnnF"}, {2, "Eve", "..\\..\\..\\drop"}, {3, "Mal", "C:"}, {7, "Bob", "BobF"}});
    TWineRegistry registry(prefix);
    TFakeUserPort port;
    TUserData users(registry, port);
    ASSERT_EQ(users.GetUserCount(), 2);
    EXPECT_EQ(users.GetUserName(1), "Bob");
    // Bob is fourth in users.dat but has index 1, because the two users left out take no place in
    // the list.
    EXPECT_EQ(users.GetCurrentUser(), 1);
    EXPECT_EQ(Same(users.GetDesktopFolder()), Same(palm));
    ASSERT_EQ(port.Boxes.size(), 1u);
    EXPECT_EQ(port.Boxes[0].Icon, TMsgIcon::Warning);
    // The box counts differently from the list: places start at 1 and cover all four entries of
    // the file. One box names both users, with \r between its lines.
    EXPECT_EQ(port.Boxes[0].Text,
              users.GetDesktopFolder() +
                  "/users.dat:\r"
                  "user 2 of 4 (\"Eve\") is left out: its folder name \"..\\..\\..\\drop\" holds a "
                  "path separator.\r"
                  "user 3 of 4 (\"Mal\") is left out: its folder name \"C:\" begins with a drive "
                  "letter.");
    EXPECT_EQ(Same(users.BackupFolder(1)), Same(palm + "/BobF/Backup"));
}

// The install value through `wine reg add` while Wine may run; without a
// wine command by rewriting user.reg, unless a Wine server holds the prefix.
TEST(RealWinePrefixTest, TheInstallValueIsWrittenAsWineAllows) {
    if (const std::string why = TWineTestPrefix::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    TTempDir dir;
    TPalmHome home(dir.File("home"));
    TWineTestPrefix wine(dir.File("prefix"));
    const std::string hotSync = "Software\\Palm Computing\\Pilot Desktop\\HotSync Manager";
    // Makes the HotSync Manager key that install opens below, with a value that has to survive
    // each write.
    ASSERT_TRUE(wine.AddString(hotSync, "Other", "left alone"));
    // A running Wine server keeps the registry in memory. user.reg is sure to hold the new key
    // only once the server has ended.
    wine.EndServer();
    EXPECT_FALSE(WineServerHolds(wine.Path));

    auto install = [&](const char* name) {
        TWineRegistry registry(wine.Path);
        const TRegistry::Key base = registry.OpenKey(0, "Software\\Palm Computing");
        const TRegistry::Key key = registry.OpenKey(base, "Pilot Desktop\\HotSync Manager");
        EXPECT_NE(key, 0);
        // The write is a statement of its own because the arguments of make_pair may be evaluated
        // in either order, and WriteFailure has to be asked after SetDword.
        const bool done = registry.SetDword(key, name, 1);
        return std::make_pair(done, registry.WriteFailure());
    };
    EXPECT_EQ(install("Install3"), std::make_pair(true, std::string()));
    EXPECT_EQ(wine.QueryDword(hotSync, "Install3"), 1u);

    qputenv("VELMO_WINE", "");
    // A change to user.reg would be lost while the server runs, as it writes the file from its own
    // copy later. That is why the next write has to be refused.
    wine.StartServer();
    EXPECT_TRUE(WineServerHolds(wine.Path));
    const auto refused = install("Install4");
    EXPECT_FALSE(refused.first);
    EXPECT_NE(refused.second.find("Wine is running in " + wine.Path), std::string::npos)
        << refused.second;
    wine.EndServer();
    EXPECT_FALSE(WineServerHolds(wine.Path));
    // The same write as the refused one; only the server has gone in between.
    EXPECT_EQ(install("Install4"), std::make_pair(true, std::string()));
    // Wine itself is asked, which shows that it can still read the rewritten file and finds both
    // the new value and the earlier one.
    EXPECT_EQ(wine.QueryDword(hotSync, "Install4"), 1u);
    EXPECT_EQ(wine.QueryDword(hotSync, "Install3"), 1u);
    QString out;
    wine.Wine({QStringLiteral("reg"), QStringLiteral("query"),
               QStringLiteral("HKEY_CURRENT_USER\\") + QString::fromStdString(hotSync)},
              &out);
    EXPECT_TRUE(out.contains(QStringLiteral("left alone"))) << out.toStdString();
}

} // namespace
