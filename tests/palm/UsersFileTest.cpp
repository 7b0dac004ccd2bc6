/*
 * Builds small users files byte by byte and checks what ParseUsersFile makes of them. Head and
 * Entry give the header and the user entries, kMarker stands between two entries, and the fixtures
 * join these pieces, whole or damaged, with the users and the current user to expect. One test
 * runs through the fixtures, the other cuts a good file at every length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "palm/UserData.h"

namespace {
// Byte 0 is the count; bytes 1..12 are filled so that reading them as data
// would show.
std::string Head(unsigned char count) {
    std::string s(13, '\xEE');
    s[0] = static_cast<char>(count);
    return s;
}

// An entry with its trailing byte; the two bytes after the id are filled
// likewise.
std::string Entry(std::uint16_t id, const std::string& name, const std::string& folder) {
    std::string s;
    // The id goes in low byte first: 0x0203 becomes 03 02, so a reader that swapped the bytes
    // would return 0x0302.
    s += static_cast<char>(id & 0xFF);
    s += static_cast<char>(id >> 8);
    s += "\xEE\xEE";
    s += static_cast<char>(name.size());
    s += name;
    s += static_cast<char>(folder.size());
    s += folder;
    s += '\x7F';
    return s;
}

// The length is given because the literal starts with zero bytes, at which a plain conversion
// would stop. The fixtures fit a search that passes over 01 together with the next byte unless
// that byte is 80: 01 01 80 is used up as 01 01 and 80, while 01 01 01 80 leaves 01 80 as the end.
const std::string kMarker = std::string("\x00\x00\x01\x80", 4);

struct TUser {
    std::uint16_t Id;
    std::string Name, Folder;
};

struct TCase {
    const char* What;
    std::string Bytes;
    std::string LastUserName;
    // When false, the test stops at the refusal; Users and CurrentUser are not compared.
    bool Readable;
    std::vector<TUser> Users;
    // Index into Users; 0 also stands for no match and for a file without users.
    int CurrentUser;
};

// These must stay above kCases, which uses them while it is set up in order of definition.
const std::string k32(32, 'N');
// The eight Bs lie past the 32 bytes that are kept, so a name cut too late would show them.
const std::string k40 = std::string(32, 'A') + "BBBBBBBB";
const std::string k255(255, 'F');

const std::vector<TCase> kCases = {
    {"no users", std::string(1, '\0'), "", true, {}, 0},
    {"no users, rest ignored", std::string(1, '\0') + "junk", "Ann", true, {}, 0},
    {"one user", Head(1) + Entry(0x0203, "Ann", "AnnF"), "Ann", true, {{0x0203, "Ann", "AnnF"}}, 0},
    {"two users, plain marker",
     Head(2) + Entry(1, "Ann", "A") + kMarker + Entry(0x1234, "Bob", "B"),
     "Bob",
     true,
     {{1, "Ann", "A"}, {0x1234, "Bob", "B"}},
     1},
    {"01 01 80 is no marker",
     Head(2) + Entry(1, "Ann", "A") + std::string("\x01\x01\x80\x05\x00\x01\x80", 7) +
         Entry(2, "Bob", "B"),
     "",
     true,
     {{1, "Ann", "A"}, {2, "Bob", "B"}},
     0},
    {"01 01 01 80 is a marker at the third 01",
     Head(2) + Entry(1, "Ann", "A") + std::string("\x01\x01\x01\x80", 4) + Entry(2, "Bob", "B"),
     "",
     true,
     {{1, "Ann", "A"}, {2, "Bob", "B"}},
     0},
    {"last name differs only in case",
     Head(2) + Entry(1, "Ann", "A") + kMarker + Entry(2, "Bob", "B"),
     "BOB",
     true,
     {{1, "Ann", "A"}, {2, "Bob", "B"}},
     0},
    {"last of equal names wins",
     Head(3) + Entry(1, "Bob", "B1") + kMarker + Entry(2, "Ann", "A") + kMarker +
         Entry(3, "Bob", "B3"),
     "Bob",
     true,
     {{1, "Bob", "B1"}, {2, "Ann", "A"}, {3, "Bob", "B3"}},
     2},
    {"empty last name matches an empty name",
     Head(2) + Entry(1, "Ann", "A") + kMarker + Entry(2, "", "E"),
     "",
     true,
     {{1, "Ann", "A"}, {2, "", "E"}},
     1},
    {"32-byte name", Head(1) + Entry(9, k32, "F"), k32, true, {{9, k32, "F"}}, 0},
    {"longer name and folder are cut, parsing goes on",
     Head(2) + Entry(1, k40, k255) + kMarker + Entry(2, "Bob", "B"),
     k40.substr(0, 32),
     true,
     {{1, k40.substr(0, 32), k255.substr(0, 32)}, {2, "Bob", "B"}},
     0},
    {"empty file", "", "", false, {}, 0},
    {"header only", Head(1), "", false, {}, 0},
    {"cut in the name",
     (Head(1) + Entry(1, "Annabel", "A")).substr(0, 13 + 5 + 3),
     "",
     false,
     {},
     0},
    {"no byte after the last folder",
     [] {
         // Only the trailing byte is missing, yet the file is to be refused: the last entry needs
         // that byte too.
         std::string s = Head(1) + Entry(1, "Ann", "A");
         s.pop_back();
         return s;
     }(),
     "",
     false,
     {},
     0},
    {"marker never comes",
     Head(2) + Entry(1, "Ann", "A") + std::string("\x00\x01\x01", 3),
     "",
     false,
     {},
     0},
    {"count 255 in a short file",
     Head(255) + Entry(1, "Ann", "A") + kMarker + Entry(2, "B", "B"),
     "Ann",
     false,
     {},
     0},
};

TEST(UsersFile, Fixtures) {
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.What);
        const auto parsed = ParseUsersFile(c.Bytes, c.LastUserName);
        ASSERT_EQ(parsed.has_value(), c.Readable);
        if (!parsed)
            continue;
        ASSERT_EQ(parsed->Users.size(), c.Users.size());
        for (std::size_t i = 0; i < c.Users.size(); ++i) {
            EXPECT_EQ(parsed->Users[i].UserId, c.Users[i].Id) << i;
            EXPECT_EQ(std::string(parsed->Users[i].UserName), c.Users[i].Name) << i;
            EXPECT_EQ(std::string(parsed->Users[i].UserFolder), c.Users[i].Folder) << i;
        }
        EXPECT_EQ(parsed->CurrentUser, c.CurrentUser);
    }
}

// Every prefix of a good file is either readable as a whole or refused;
// none reads beyond its end (the sanitizer build would show it).
TEST(UsersFile, EveryCutIsRefused) {
    // 13 header bytes, 48 and 11 for the entries and 4 for the marker make 76, so the cuts are 0
    // to 75 bytes long.
    const std::string good = Head(2) + Entry(1, k40, "A") + kMarker + Entry(2, "Bob", "B");
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(ParseUsersFile(std::string_view(good.data(), n), "")) << n;
    // The full length must pass, or a parser that refused everything would satisfy the loop.
    EXPECT_TRUE(ParseUsersFile(good, ""));
}
} // namespace
