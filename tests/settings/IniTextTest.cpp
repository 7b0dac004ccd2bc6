/*
 * Checks the INI text in memory first, then the profile that keeps such text in a file, the path
 * chosen for it, and the list of five recent files stored through it. Text is parsed, looked up or
 * changed, and serialized again. A profile does this around a file, and the list reads and writes
 * its entries as keys of one section.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <filesystem>

#include "TempDir.h"
#include "settings/IniText.h"
#include "settings/Profile.h"
#include "settings/RecentFiles.h"

TEST(IniText, GetFindsValuesAsWindowsProfilesDo) {
    // Line ends are mixed on purpose. A lone \r must end a line too, or File3 would be swallowed
    // by the junk line before it.
    const TIniText ini = TIniText::Parse("; comment\r\n"
                                         "[Other]\r\n"
                                         "File1=wrong\r\n"
                                         "[files]\r\n"
                                         "  file1 =  /home/ann/a b.pdb  \r\n"
                                         "File2=x=y\n"
                                         "junk line\r"
                                         "File3=\n"
                                         "[Files]\n"
                                         "File4=second section does not count\n");
    // nullopt stands for a key that is not there, "" for one that is there without a value.
    struct Case {
        const char* Section;
        const char* Key;
        std::optional<std::string> Value;
    } cases[] = {
        {"Files", "File1", "/home/ann/a b.pdb  "}, // blanks after '=' go, trailing ones stay
        {"FILES", "FILE2", "x=y"},
        {"Files", "File3", ""},
        {"Files", "File4", std::nullopt}, // only the first section of a name is read
        {"Files", "File5", std::nullopt},
        {"Other", "File1", "wrong"},
        {"Missing", "File1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.Get(c.Section, c.Key), c.Value) << c.Section << "/" << c.Key;
}

TEST(IniText, SetReplacesOrAddsAndKeepsEveryOtherLine) {
    TIniText ini = TIniText::Parse("; mine\n[Files]\nfile1=old\n\n[Later]\nA=1\n");
    ASSERT_TRUE(ini.Set("Files", "File1", "new"));
    // The new key goes right after the section's last entry, ahead of the blank line that sets off
    // [Later].
    ASSERT_TRUE(ini.Set("Files", "File2", ""));
    ASSERT_TRUE(ini.Set("Window", "Left", "10"));
    EXPECT_EQ(ini.Serialize(), "; mine\n[Files]\nFile1=new\nFile2=\n\n[Later]\nA=1\n"
                               "\n[Window]\nLeft=10\n");
    EXPECT_EQ(TIniText::Parse(ini.Serialize()).Get("files", "file2"), "");
}

TEST(IniText, SetRefusesWhatTheFormCannotHold) {
    TIniText ini;
    // Stored as given, this value would read back as two entries, File1 and File2.
    EXPECT_FALSE(ini.Set("Files", "File1", "/a\nFile2=/b"));
    EXPECT_FALSE(ini.Set("Files", "File=1", "x"));
    EXPECT_FALSE(ini.Set("Fi]les", "File1", "x"));
    // Lines that would read back as something else.
    EXPECT_FALSE(ini.Set("Files", "File1", " /starts with a blank.pdb"));
    // At the start of a line, ; would make the entry a comment, and [ below would make it a
    // heading.
    EXPECT_FALSE(ini.Set("Files", ";File1", "x"));
    EXPECT_FALSE(ini.Set("Files", "[File1", "x"));
    // A refused Set must not leave even an empty section behind.
    EXPECT_TRUE(ini.Lines().empty());
    // Blanks alone read back as they are.
    ASSERT_TRUE(ini.Set("Files", "File1", "  "));
    EXPECT_EQ(TIniText::Parse(ini.Serialize()).Get("Files", "File1"), "  ");
}

TEST(IniFileProfile, WritesAFileThatReadsBack) {
    TTempDir dir;
    // The folder sub does not exist yet, so the first write has to create it.
    const std::string path = dir.File("sub/Velmo_PC.ini");
    auto profile = MakeIniFileProfile(path);
    EXPECT_EQ(profile->ReadString("Files", "File1"), ""); // no file yet
    ASSERT_TRUE(profile->WriteString("Files", "File1", "/data/Ä.pdb"));
    ASSERT_TRUE(profile->WriteString("Files", "File2", ""));
    EXPECT_EQ(ReadFileBytes(path), "[Files]\nFile1=/data/Ä.pdb\nFile2=\n");
    // A second profile shows that the value came from the file, not from what the first one holds
    // in memory.
    EXPECT_EQ(MakeIniFileProfile(path)->ReadString("files", "FILE1"), "/data/Ä.pdb");
    EXPECT_EQ(profile->Location(), path);
}

TEST(IniFileProfile, FailsWhereNoFileCanBe) {
    TTempDir dir;
    WriteFileBytes(dir.File("plain"), "not a folder");
    // plain is a file, so no folder can be made at that name, whatever rights the test runs with.
    EXPECT_FALSE(MakeIniFileProfile(dir.File("plain/Velmo_PC.ini"))->WriteString("A", "B", "C"));
}

TEST(PlatformProfile, LivesInTheConfigFolder) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/velmo-cfg");
    EXPECT_EQ(PlatformProfilePath("Velmo_PC.ini"), "/tmp/velmo-cfg/Velmo_PC.ini");
    // A relative path does not count, so the place falls back to .config in the home folder.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(
        PlatformProfilePath("Velmo_PC.ini"),
        (std::filesystem::path(qgetenv("HOME").toStdString()) / ".config/Velmo_PC.ini").string());
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST(RecentFiles, AddKeepsOrderForKnownPathsAndDropsTheFifth) {
    TRecentFiles list;
    // Each path goes to the front, so the list now runs from /a.pdb to /e.pdb and is full.
    for (const char* p : {"/e.pdb", "/d.pdb", "/c.pdb", "/b.pdb", "/a.pdb"})
        EXPECT_TRUE(list.Add(p));
    EXPECT_FALSE(list.Add("/c.pdb")); // no move to the front
    EXPECT_EQ(list.Entry(2), "/c.pdb");
    EXPECT_TRUE(list.Add("/A.pdb")); // letter case counts
    EXPECT_EQ(list.Entry(0), "/A.pdb");
    EXPECT_EQ(list.Entry(1), "/a.pdb");
    EXPECT_EQ(list.Entry(4), "/d.pdb"); // /e.pdb dropped
}

TEST(RecentFiles, ReadsAndWritesAllFiveKeys) {
    TTempDir dir;
    const std::string path = dir.File("Velmo_PC.ini");
    WriteFileBytes(path, "[Files]\nFile2=/two.pdb\nFile5=/five.pdb\n");
    auto profile = MakeIniFileProfile(path);
    TRecentFiles list;
    list.Read(*profile);
    EXPECT_EQ(list.Entry(0), "");
    EXPECT_EQ(list.Entry(1), "/two.pdb");
    EXPECT_EQ(list.Entry(4), "/five.pdb");
    // The entries move from "", two, "", "", five to new, "", two, "", "", and /five.pdb drops
    // out.
    list.Add("/new.pdb");
    ASSERT_TRUE(list.Write(*profile));
    // File2 and File5 keep their lines and are emptied there, while the keys the file lacked are
    // added after them in order.
    EXPECT_EQ(ReadFileBytes(path),
              "[Files]\nFile2=\nFile5=\nFile1=/new.pdb\nFile3=/two.pdb\nFile4=\n");
}
