/*
 * Checks the registry kept in a .reg file, mostly through TRegistryFile and once through the
 * parse, set and serialize functions directly. The tests write the file's bytes themselves, open
 * keys by path, then compare what is read, or the whole file byte for byte after a write. One
 * registry object lives through each fixture test while the file changes under it, so it has to
 * see the file's present state at each new OpenKey.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <string>

#include "DeviceNodes.h"
#include "TempDir.h"
#include "palm/RegistryFile.h"

namespace {
const char kCore[] = "Software\\Palm Computing\\Pilot Desktop\\Core";

std::string Read(TRegistry& reg, const std::string& key, const std::string& name,
                 std::size_t capacity = 256, bool* ok = nullptr) {
    std::string buffer(capacity, 'x');
    const TRegistry::Key k = reg.OpenKey(0, key);
    const bool r = k && reg.ReadString(k, name, buffer.data(), capacity);
    reg.CloseKey(k);
    if (ok)
        *ok = r;
    return r ? std::string(buffer.c_str()) : "<none>";
}

// The order of the members matters: Path is made from Dir, and Reg from Path. No file exists yet
// when Reg is built; each test writes its own afterwards.
struct RegistryFileTest : ::testing::Test {
    TTempDir Dir;
    std::string Path = Dir.File("registry.reg");
    TRegistryFile Reg{QString::fromStdString(Path)};
};

TEST_F(RegistryFileTest, ReadsStringsWithEscapesAndAnyCase) {
    // Names that differ only in case are one value here and the later line wins: "twice" replaces
    // "Twice", and the line "GONE"=- deletes the "Gone" before it.
    WriteFileBytes(Path, "Windows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\Core]\r\n"
                         "\"Path\"=\"C:\\\\Palm \\\"x\\\"\"\r\n"
                         "\"Odd\\\"Name\"=\"a\\b\"\r\n"
                         "\"Count\"=dword:00000010\r\n"
                         "\"Twice\"=\"first\"\r\n"
                         "\"twice\"=\"second\"\r\n"
                         "\"Gone\"=\"x\"\r\n"
                         "\"GONE\"=-\r\n");
    EXPECT_EQ(Read(Reg, kCore, "Path"), "C:\\Palm \"x\"");
    EXPECT_EQ(Read(Reg, "SOFTWARE\\palm computing\\PILOT desktop\\core", "pATH"), "C:\\Palm \"x\"");
    EXPECT_EQ(Read(Reg, kCore, "Odd\"Name"), "a\\b"); // a lone backslash is kept
    EXPECT_EQ(Read(Reg, kCore, "Count"), "<none>");   // no string
    EXPECT_EQ(Read(Reg, kCore, "Twice"), "second");
    EXPECT_EQ(Read(Reg, kCore, "Gone"), "<none>");
    EXPECT_EQ(Read(Reg, kCore, "Missing"), "<none>");
    // "C:\Palm "x"" is 11 bytes: 12 fit with the terminator, 11 do not.
    bool ok = false;
    EXPECT_EQ(Read(Reg, kCore, "Path", 12, &ok), "C:\\Palm \"x\"");
    EXPECT_TRUE(ok);
    Read(Reg, kCore, "Path", 11, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(RegistryFileTest, FailedReadLeavesEmptyBuffer) {
    // The text takes 10 bytes with its terminator and the buffer has 4. Nothing of it may be left
    // behind, not even the part that would fit.
    WriteFileBytes(Path, "[HKEY_CURRENT_USER\\Software\\A]\n\"V\"=\"long text\"\n");
    const TRegistry::Key k = Reg.OpenKey(0, "Software\\A");
    ASSERT_NE(k, 0);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(Reg.ReadString(k, "V", buffer, sizeof buffer));
    EXPECT_EQ(buffer[0], '\0');
    Reg.CloseKey(k);
}

TEST_F(RegistryFileTest, KeyExistsThroughSectionBelow) {
    // Only the deepest key has a section of its own. Its parents exist because its path runs
    // through them, name by whole name.
    WriteFileBytes(Path, "Windows Registry Editor Version 5.00\n\n"
                         "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\Core]\n"
                         "[HKEY_LOCAL_MACHINE\\Software\\U.S. Robotics]\n");
    const TRegistry::Key base = Reg.OpenKey(0, "software\\palm computing");
    ASSERT_NE(base, 0);
    const TRegistry::Key desktop = Reg.OpenKey(base, "Pilot Desktop");
    EXPECT_NE(desktop, 0);
    EXPECT_NE(Reg.OpenKey(desktop, "Core"), 0);
    EXPECT_EQ(Reg.OpenKey(base, "Pilot Desktop\\Preferences"), 0);
    EXPECT_EQ(Reg.OpenKey(0, "Software\\Palm"), 0);          // no partial names
    EXPECT_EQ(Reg.OpenKey(0, "Software\\U.S. Robotics"), 0); // another hive
    Reg.CloseKey(desktop);
    EXPECT_EQ(Reg.OpenKey(desktop, "Core"), 0); // closed handles are no keys
    Reg.CloseKey(base);
}

TEST_F(RegistryFileTest, MissingOrGarbledFile) {
    EXPECT_EQ(Reg.OpenKey(0, "Software"), 0);
    std::string garbage;
    // The same bytes on each run. As 251 is prime and does not divide 7919, they go through all
    // values from 0 to 250, line ends, quotes and brackets included, but never reach FE or FF, so
    // no UTF-16 mark can appear.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) % 251);
    // Broken lines stand around one good value, which must survive them: a value before any
    // section, quotes that do not match, digits that are not hex, and nine digits where 32 bits
    // hold eight. The last header lacks its bracket; it opens no key, yet it still ends the
    // section before it.
    WriteFileBytes(Path, garbage + "\n\"Path\"=\"orphan\"\n[HKEY_CURRENT_USER\\Software\\A]\n" +
                             "\"Broken=\"x\"\n\"Open\"=\"no end\n\"Bad\"=dword:xyz\n" +
                             "\"Big\"=dword:123456789\n\"Ok\"=\"yes\"\n" +
                             "[HKEY_CURRENT_USER\\Software\\B\n\"Leak\"=\"no\"\n");
    EXPECT_EQ(Read(Reg, "Software\\A", "Ok"), "yes");
    EXPECT_EQ(Read(Reg, "Software\\A", "Open"), "<none>");
    EXPECT_EQ(Read(Reg, "Software\\A", "Leak"), "<none>"); // behind a broken header
    EXPECT_EQ(Reg.OpenKey(0, "Software\\B"), 0);
}

// Read up to a size far beyond any settings file: a larger or endless file
// reads as no keys at all, never as memory running out.
TEST_F(RegistryFileTest, OversizedOrEndlessFileHasNoKeys) {
    const std::string keys =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\A]\n"
        "\"Ok\"=\"yes\"\n";
    WriteFileBytes(Path, keys);
    ASSERT_EQ(Read(Reg, "Software\\A", "Ok"), "yes");
    // The padding is one long comment line without a line end, so it is the size of 16 MiB that
    // counts here and not the number of lines.
    WriteFileBytes(Path, keys + std::string(16 << 20, ';'));
    EXPECT_EQ(Reg.OpenKey(0, "Software\\A"), 0);
    // Within the size, but millions of lines, each of which costs far more
    // held than its one byte.
    WriteFileBytes(Path, keys + std::string(100000, '\n'));
    EXPECT_EQ(Reg.OpenKey(0, "Software\\A"), 0);
    // The keys bring 4 line ends of their own. 99994 in all are still read while the 100004 above
    // are refused, so the limit lies between the two.
    WriteFileBytes(Path, keys + std::string(99990, '\n'));
    EXPECT_EQ(Read(Reg, "Software\\A", "Ok"), "yes");
    // An endless device of our own, through a link.
    std::string why;
    // The checks above have already run by now; only the device part is left out.
    if (!MakeDeviceNode(Dir.File("zero"), TDevice::Zero, why))
        GTEST_SKIP() << "the endless device left out: " << why;
    // A link cannot be created over an existing file, so the one written above has to go first.
    std::filesystem::remove(Path);
    std::filesystem::create_symlink(Dir.File("zero"), Path);
    EXPECT_EQ(Reg.OpenKey(0, "Software\\A"), 0);
    // A link to nothing would give no keys either. This shows that the target is still there and
    // really is a device.
    EXPECT_TRUE(std::filesystem::is_character_file(Dir.File("zero")));
}

TEST_F(RegistryFileTest, WriteKeepsEveryOtherLine) {
    const std::string before = "Windows Registry Editor Version 5.00\r\n"
                               "\r\n"
                               "; kept as it is\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\"
                               "HotSync Manager]\r\n"
                               "\"Install3\"=dword:00000000\r\n"
                               "\"Blob\"=hex:01,02,\\\r\n"
                               "  03,04\r\n"
                               "\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                               "\"X\"=\"\xC3\xA4\"\r\n";
    WriteFileBytes(Path, before);
    const TRegistry::Key k =
        Reg.OpenKey(0, "Software\\Palm Computing\\Pilot Desktop\\HotSync Manager");
    ASSERT_NE(k, 0);

    // The new value goes behind the last one of its section, which here means behind the
    // continuation line of "Blob" and before the blank line, with the file's own CR LF.
    ASSERT_TRUE(Reg.SetDword(k, "Install7", 1));
    // Carries each change on to the next check, so the three writes below depend on their order.
    std::string expected = before;
    const std::string afterBlob = "  03,04\r\n";
    expected.insert(expected.find(afterBlob) + afterBlob.size(), "\"Install7\"=dword:00000001\r\n");
    EXPECT_EQ(ReadFileBytes(Path), expected);

    // An existing value is replaced in place and keeps its spelling.
    ASSERT_TRUE(Reg.SetDword(k, "INSTALL3", 0xABCDEF01));
    const std::string old3 = "\"Install3\"=dword:00000000";
    // The number is written in lower-case hex, while the name stays as the file had it and not as
    // the caller spelled it.
    expected.replace(expected.find(old3), old3.size(), "\"Install3\"=dword:abcdef01");
    EXPECT_EQ(ReadFileBytes(Path), expected);

    // A value of another type goes with its continuation lines.
    ASSERT_TRUE(Reg.SetDword(k, "Blob", 2));
    const std::string blob = "\"Blob\"=hex:01,02,\\\r\n  03,04\r\n";
    // Two lines become one. Were "  03,04" left behind, it would stand there as a line without a
    // name.
    expected.replace(expected.find(blob), blob.size(), "\"Blob\"=dword:00000002\r\n");
    EXPECT_EQ(ReadFileBytes(Path), expected);
    Reg.CloseKey(k);
}

TEST_F(RegistryFileTest, WriteAddsMissingSection) {
    // The key exists only through a section below it; the file has no
    // final line end.
    const std::string before = "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_CURRENT_USER\\Software\\A\\B]\n"
                               "\"V\"=\"1\"";
    WriteFileBytes(Path, before);
    const TRegistry::Key k = Reg.OpenKey(0, "Software\\A");
    ASSERT_NE(k, 0);
    ASSERT_TRUE(Reg.SetDword(k, "N", 5));
    Reg.CloseKey(k);
    // Of the two line ends, the first closes the unfinished last line and the second makes the
    // blank line before the new section.
    EXPECT_EQ(ReadFileBytes(Path),
              before + "\n\n[HKEY_CURRENT_USER\\Software\\A]\n\"N\"=dword:00000005\n");
}

// A file whose last value ends in a backslash, as a value cut short does:
// the line added after it must not become a further line of that value.
TEST(RegistryFileText, ValueAddedAfterAnOpenValueAtTheEnd) {
    // The backslash at the very end says that the value goes on in the next line, whatever that
    // line holds.
    const QByteArray before = "[HKEY_CURRENT_USER\\Software\\A]\n\"Blob\"=hex:01,\\";
    const struct {
        const char* Key;
        QByteArray Added;
    } cases[] = {
        {"HKEY_CURRENT_USER\\Software\\A", "\n\n\"N\"=dword:00000005\n"},
        {"HKEY_CURRENT_USER\\Software\\B",
         "\n\n\n[HKEY_CURRENT_USER\\Software\\B]\n\"N\"=dword:00000005\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        TRegFileText file = ParseRegistryFile(before);
        SetRegDword(file, c.Key, "N", 5);
        const QByteArray written = SerializeRegistryFile(file);
        EXPECT_EQ(written.toStdString(), (before + c.Added).toStdString());
        // Reading the result back shows that "N" was taken as a value of its own and not swallowed
        // by "Blob".
        const TRegFileText again = ParseRegistryFile(written);
        ASSERT_FALSE(again.Lines.empty());
        EXPECT_EQ(again.Lines.back().Type, TRegFileLine::Dword);
        EXPECT_TRUE(RegKeyExists(again, c.Key));
    }
}

TEST_F(RegistryFileTest, Utf16FileKeepsItsEncoding) {
    // Puts a zero byte after each character, which is right for ASCII only; the mark is therefore
    // added outside.
    auto wide = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii) {
            out += c;
            out += '\0';
        }
        return out;
    };
    const std::string before = "\xFF\xFE" + wide("Windows Registry Editor Version 5.00\r\n\r\n"
                                                 "[HKEY_CURRENT_USER\\Software\\A]\r\n"
                                                 "\"Path\"=\"/home/ann\"\r\n");
    WriteFileBytes(Path, before);
    EXPECT_EQ(Read(Reg, "Software\\A", "Path"), "/home/ann");
    const TRegistry::Key k = Reg.OpenKey(0, "Software\\A");
    ASSERT_TRUE(Reg.SetDword(k, "N", 1));
    Reg.CloseKey(k);
    EXPECT_EQ(ReadFileBytes(Path), before + wide("\"N\"=dword:00000001\r\n"));

    // A file that ends half-way through a code unit: the lone byte goes, so
    // that the lines added after it start on a whole code unit.
    const std::string cut = before + wide("\"Last\"=\"x\"");
    // The last line has no line end, and the extra "y" is half a code unit. What is written must
    // drop the "y" and then close the line before adding "N".
    WriteFileBytes(Path, cut + "y");
    const TRegistry::Key again = Reg.OpenKey(0, "Software\\A");
    ASSERT_TRUE(Reg.SetDword(again, "N", 2));
    Reg.CloseKey(again);
    EXPECT_EQ(ReadFileBytes(Path), cut + wide("\r\n\"N\"=dword:00000002\r\n"));
    EXPECT_EQ(Read(Reg, "Software\\A", "Last"), "x");
}

TEST_F(RegistryFileTest, NonAsciiTextComesInThePlatformEncoding) {
    WriteFileBytes(Path, "[HKEY_CURRENT_USER\\Software\\A]\n\"Path\"=\"/home/j\xC3\xBCrgen\"\n");
    // The file holds UTF-8, but the port hands out bytes as file names need them, so the expected
    // text goes through encodeName instead of being spelled out.
    EXPECT_EQ(Read(Reg, "Software\\A", "Path"),
              QFile::encodeName(QStringLiteral("/home/j\u00FCrgen")).toStdString());
}

TEST(RegistryFilePath, FollowsTheEnvironment) {
    // Both variables belong to the whole process and are put back at the end. The checks between
    // are EXPECT, not ASSERT, since a failed one must not return before that.
    const QByteArray oldReg = qgetenv("VELMO_REGISTRY"), oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("VELMO_REGISTRY", "/tmp/x.reg");
    qputenv("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(RegistryFilePath(), QStringLiteral("/tmp/x.reg"));
    qunsetenv("VELMO_REGISTRY");
    EXPECT_EQ(RegistryFilePath(), QStringLiteral("/cfg/Velmo-PC/registry.reg"));
    // With neither variable set, the path falls back to .config in the home directory.
    // VELMO_REGISTRY is a complete file path, while XDG_CONFIG_HOME only replaces that directory.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryFilePath(),
              QDir::homePath() + QStringLiteral("/.config/Velmo-PC/registry.reg"));
    oldReg.isNull() ? qunsetenv("VELMO_REGISTRY") : qputenv("VELMO_REGISTRY", oldReg);
    oldXdg.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldXdg);
}
} // namespace
