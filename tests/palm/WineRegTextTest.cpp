/*
 * Checks TWineRegText, which parses the text of a Wine user.reg, finds keys and values in it and
 * sets a DWORD while keeping the rest of the text. The first two tests look things up in one
 * sample, kUserReg; the third gives small files of its own and compares the result byte for byte.
 * Keys and names are passed in plain form with single backslashes, while the file has them
 * escaped, so each test also covers the step between the two forms.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "palm/WineRegText.h"

// A prefix's user.reg as Wine 8 writes it (these lines are what it wrote
// for values set with `wine reg add`).
namespace {

// Two layers of escapes meet here. A doubled backslash in this source is one backslash in the
// file, so \\xe9 is an escape for the parser to decode, while \xC3\xA9 in "Uni" puts raw UTF-8
// bytes into the file. In "Weird\]Key" the escaped bracket belongs to the name, and the first bare
// one ends it. Software\Wine\Only has no section, only one further below.
const std::string kUserReg =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Environment] 1798982242\n"
    "#time=1dd9b84c49f9322\n"
    "\"TEMP\"=str(2):\"%USERPROFILE%\\\\Temp\"\n"
    "\n"
    "[Software\\\\Palm Computing\\\\Pilot Desktop\\\\Core] 1798982257\n"
    "#time=1dd9b84cd3ea892\n"
    "\"Path\"=\"C:\\\\Program Files\\\\Palm\"\n"
    "\n"
    "[Software\\\\Palm Computing\\\\Pilot Desktop\\\\HotSync Manager] 1798982257\n"
    "#time=1dd9b84cd51b798\n"
    "\"Install3\"=dword:00000000\n"
    "\"Blob\"=hex:01,02,\\\n"
    "  03,04\n"
    "\n"
    "[Software\\\\Palm Computing\\\\Pilot Desktop\\\\Preferences] 1798982376\n"
    "#time=1dd9b85143a70dc\n"
    "@=\"default\"\n"
    "\"A1\"=\"\\x00e9a \\x00e91 \\xe9g \\1z\"\n"
    "\"A2\"=\"line\\nnext\\r\"\n"
    "\"A3\"=dword:ffffffff\n"
    "\"LastUserName\"=\"\\xc5nn \\\"q\\\" \\\\ back\"\n"
    "\"multi\"=str(7):\"a\\0b\\0\"\n"
    "\"Uni\"=\"\\xf8\\x20ac\\x6f22 tab\\tx \xC3\xA9\"\n"
    "\"\\xdcn\\xef\"=\"x\"\n"
    "\"Wide\"=hex(1):41,00,42,00,00,00\n"
    "\"Twice\"=\"first\"\n"
    "\"twice\"=\"second\"\n"
    "\n"
    "[Software\\\\Palm Computing\\\\Pilot Desktop\\\\Weird\\]Key \\[x\\] \\xe9] 1798982360\n"
    "#time=1dd9b850af0983a\n"
    "\"na\\\"me\\\\]\"=str(2):\"%HOME%\\\\x\"\n"
    "\n"
    "[Software\\\\Wine\\\\Only\\\\Below\\\\Leaf] 1798982360\n"
    "\"x\"=\"y\"\n";

const std::string kPrefs = "Software\\Palm Computing\\Pilot Desktop\\Preferences";

using TType = TWineRegText::TType;

// Looks up each value by key and name and compares its type, text and number. The escapes in "A1"
// show where each one ends: \x00e9a is é and then a, because four digits are the limit, \xe9g
// stops at g, which is no hex digit, and \1z is the byte 01 and then z.
TEST(WineRegTextTest, ValuesReadAsWineWroteThem) {
    const struct {
        std::string Key, Name;
        std::optional<TType> Type; // nullopt: no such value
        // Text and number have defaults because a case fills at most one of them. The other is
        // compared as well: a string has to report 0, a DWORD an empty text. The bytes 41 00 42 00
        // 00 00 of "Wide" are UTF-16, low byte first, and read as AB without the closing zero,
        // while the multi-string keeps its zeros, four bytes in all.
        std::string Utf8 = {};
        std::uint32_t Number = 0;
    } cases[] = {
        {"Software\\Palm Computing\\Pilot Desktop\\Core", "Path", TType::String,
         "C:\\Program Files\\Palm"},
        {kPrefs, "LastUserName", TType::String, "\xC3\x85nn \"q\" \\ back"},
        // Names and keys in any letter case, surplus separators.
        {"software\\\\PALM computing\\pilot desktop\\preferences\\", "lastusername", TType::String,
         "\xC3\x85nn \"q\" \\ back"},
        // \x takes up to four hex digits, \ up to three octal ones.
        {kPrefs, "A1", TType::String,
         "\xC3\xA9"
         "a \xC3\xA9"
         "1 \xC3\xA9g \x01z"},
        {kPrefs, "A2", TType::String, "line\nnext\r"},
        {kPrefs, "Uni", TType::String, "\xC3\xB8\xE2\x82\xAC\xE6\xBC\xA2 tab\tx \xC3\xA9"},
        {kPrefs, "\xC3\x9Cn\xC3\xAF", TType::String, "x"},
        {kPrefs, "", TType::String, "default"},
        {kPrefs, "@", TType::String, "default"},
        {kPrefs, "A3", TType::Dword, "", 0xFFFFFFFFu},
        {kPrefs, "multi", TType::MultiString, std::string("a\0b\0", 4)},
        {kPrefs, "Wide", TType::String, "AB"},
        // The last line that sets a value wins, whatever its letter case.
        {kPrefs, "TWICE", TType::String, "second"},
        {"Environment", "TEMP", TType::ExpandString, "%USERPROFILE%\\Temp"},
        {"Software\\Palm Computing\\Pilot Desktop\\Weird]Key [x] \xC3\xA9", "na\"me\\]",
         TType::ExpandString, "%HOME%\\x"},
        {"Software\\Palm Computing\\Pilot Desktop\\HotSync Manager", "Blob", TType::Other},
        {kPrefs, "Missing", std::nullopt},
        // A key with keys below it but no values of its own.
        {"Software\\Palm Computing", "Path", std::nullopt},
        {"Software\\Palm Computing\\Pilot Desktop", "Path", std::nullopt},
    };
    const TWineRegText file(kUserReg);
    EXPECT_TRUE(file.HasHeader());
    for (const auto& c : cases) {
        const auto value =
            file.FindValue(QString::fromStdString(c.Key), QString::fromStdString(c.Name));
        // Ends the test if a value is there that should not be, or the other way round; past this
        // line value and c.Type are either both set or both empty.
        ASSERT_EQ(value.has_value(), c.Type.has_value()) << c.Key << " " << c.Name;
        if (!value)
            continue;
        EXPECT_EQ(value->Type, *c.Type) << c.Name;
        EXPECT_EQ(value->Text.toStdString(), c.Utf8) << c.Name;
        EXPECT_EQ(value->Number, c.Number) << c.Name;
    }
}

// Keys are compared part by part, not as plain text. Software\Palm is how Software\Palm Computing
// begins, but no key has a part named just Palm, so it does not exist. Software\Palm Computing has
// no section and exists through those below it.
TEST(WineRegTextTest, AKeyExistsWithASectionOfItsOwnOrBelowIt) {
    const TWineRegText file(kUserReg);
    for (const char* key : {"Software\\Palm Computing", "software\\palm computing\\",
                            "Software\\Wine\\Only", "Software\\Wine\\Only\\Below\\Leaf",
                            "Software\\Palm Computing\\Pilot Desktop\\Weird]Key [x] \xC3\xA9"})
        EXPECT_TRUE(file.KeyExists(QString::fromUtf8(key))) << key;
    // A name that only begins like a key is none.
    for (const char* key : {"Software\\Palm", "Software\\Palm Computing\\Pilot",
                            "Software\\U.S. "
                            "Robotics",
                            "Software\\Wine\\Only\\Below\\Leaf\\More", "Weird]Key"})
        EXPECT_FALSE(file.KeyExists(QString::fromUtf8(key))) << key;
}

// Setting a value changes that one line and nothing else, so that Wine reads
// every other line back as it wrote it.
TEST(WineRegTextTest, SettingAValueChangesItsLineOnly) {
    const std::string hotSync = "Software\\Palm Computing\\Pilot Desktop\\HotSync Manager";
    // The same key as the file spells it, with each backslash doubled. The two have to be changed
    // together.
    const std::string header = "[Software\\\\Palm Computing\\\\Pilot Desktop\\\\HotSync Manager]";
    // Value is the name of the value to set; the data is 1 in each case. Where the old value went
    // on over two lines, "hex:01,\" and "  02", both have to go, or the second would be left
    // behind as a line with no meaning. If a key has several sections, the new line goes into the
    // last.
    const struct {
        const char* Name;
        std::string Before, Key, Value;
        std::string After;
    } cases[] = {
        {"ReplacedKeepingItsSpelling",
         "WINE REGISTRY Version 2\n" + header + " 1\n\"install3\"=dword:00000000\n\"x\"=\"y\"\n",
         hotSync, "Install3",
         "WINE REGISTRY Version 2\n" + header + " 1\n\"install3\"=dword:00000001\n\"x\"=\"y\"\n"},
        {"ReplacedWithTheLinesItWentOnIn",
         "WINE REGISTRY Version 2\n" + header + "\n\"Install3\"=hex:01,\\\n  02\n\"x\"=\"y\"\n",
         hotSync, "Install3",
         "WINE REGISTRY Version 2\n" + header + "\n\"Install3\"=dword:00000001\n\"x\"=\"y\"\n"},
        {"AddedAfterTheSectionsLastLine",
         "WINE REGISTRY Version 2\n" + header + " 1\n#time=1\n\"x\"=\"y\"\n\n[Z] 1\n", hotSync,
         "Install3",
         "WINE REGISTRY Version 2\n" + header +
             " 1\n#time=1\n\"x\"=\"y\"\n\"Install3\"=dword:00000001\n\n[Z] 1\n"},
        {"AddedToTheLastSectionOfTheKey",
         "WINE REGISTRY Version 2\n" + header + "\n\"a\"=\"1\"\n" + header + "\n\"b\"=\"2\"\n",
         hotSync, "Install3",
         "WINE REGISTRY Version 2\n" + header + "\n\"a\"=\"1\"\n" + header +
             "\n\"b\"=\"2\"\n\"Install3\"=dword:00000001\n"},
        {"AddedAtTheEndOfAFileWithoutALastLineEnd",
         "WINE REGISTRY Version 2\n" + header + "\n\"x\"=\"y\"", hotSync, "Install3",
         "WINE REGISTRY Version 2\n" + header + "\n\"x\"=\"y\"\n\"Install3\"=dword:00000001\n"},
        // A value left open by a last backslash would take the new line in.
        {"AddedAfterAValueLeftOpen", "WINE REGISTRY Version 2\n" + header + "\n\"x\"=hex:01,\\",
         hotSync, "Install3",
         "WINE REGISTRY Version 2\n" + header +
             "\n\"x\"=hex:01,\\\n\n\"Install3\"=dword:00000001\n"},
        {"AKeyWithoutASectionGetsOne", "WINE REGISTRY Version 2\n[Other] 1\n\"x\"=\"y\"\n",
         "Software\\N\xC3\xA9w]", "Install3",
         "WINE REGISTRY Version 2\n[Other] 1\n\"x\"=\"y\"\n\n[Software\\\\N\\x00e9w\\]] "
         "1798982257\n#time=1dd9b84cd19ee80\n\"Install3\"=dword:00000001\n"},
    };
    for (const auto& c : cases) {
        TWineRegText file(c.Before);
        // The time is used only where a section has to be made; existing ones keep their stamps,
        // such as the 1 after the header. It is given in seconds since 1970, and the #time line
        // counts steps of 100 ns since 1601: (1798982257 + 11644473600) * 10000000 =
        // 134434558570000000, in hex 1dd9b84cd19ee80.
        file.SetDword(QString::fromStdString(c.Key), QString::fromStdString(c.Value), 1,
                      1798982257);
        EXPECT_EQ(file.Bytes(), c.After) << c.Name;
        // The new bytes are parsed afresh, so the value has to be found in the text itself and not
        // just in what the changed object remembers.
        const auto value =
            TWineRegText(file.Bytes())
                .FindValue(QString::fromStdString(c.Key), QString::fromStdString(c.Value));
        ASSERT_TRUE(value) << c.Name;
        EXPECT_EQ(value->Type, TType::Dword) << c.Name;
        EXPECT_EQ(value->Number, 1u) << c.Name;
    }
}

} // namespace
