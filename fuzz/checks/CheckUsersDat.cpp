/*
 * Splits the input into a last user's name and the bytes of users.dat, and checks what the reader
 * makes of them. It first compares the result with that for a longer or a shorter file, then tests
 * the rules on counts, the current user and the ended strings, and last encodes the users anew and
 * reads them back. Encode and Compare serve that last step, and Compare the longer file as well.
 */
#include <cstring>
#include <string>

#include "CheckSupport.h"
#include "ReaderChecks.h"
#include "palm/UserData.h"

namespace {
// Taking the array by reference keeps sizeof at 33, and strnlen stops there even when no zero ends
// the text.
std::string Field(const char (&field)[33]) {
    return std::string(field, strnlen(field, sizeof field));
}

// users.dat as Palm Desktop writes it for these users.
std::string Encode(const TUsersFile& users) {
    // The header is 13 bytes with the number of users in the first. That number fits, because the
    // caller has already matched the users against a count byte.
    std::string dat(13, '\0');
    dat[0] = static_cast<char>(users.Users.size());
    for (std::size_t i = 0; i < users.Users.size(); ++i) {
        const TPalmUser& u = users.Users[i];
        // This mark stands between records, so the first has none before it. The length 4 must be
        // given, or the string would end at its leading zero.
        if (i > 0)
            dat += std::string("\x00\x00\x01\x80", 4);
        // The low byte goes first: an id of 0x1234 is written as 34 12, followed by two zero
        // bytes.
        dat += static_cast<char>(u.UserId & 0xFF);
        dat += static_cast<char>(u.UserId >> 8);
        dat += std::string(2, '\0');
        const std::string name = Field(u.UserName);
        const std::string folder = Field(u.UserFolder);
        // One length byte stands before the text, which is written without an ending zero.
        dat += static_cast<char>(name.size()) + name;
        dat += static_cast<char>(folder.size()) + folder;
        dat += '\0';
    }
    return dat;
}

// The sizes are compared first because the loop indexes both lists by the count of one. LeftOut is
// not compared.
std::string Compare(const TUsersFile& got, const TUsersFile& expected, const std::string& what) {
    if (got.Users.size() != expected.Users.size())
        return what + ": " + std::to_string(got.Users.size()) + " users, expected " +
               std::to_string(expected.Users.size());
    if (got.CurrentUser != expected.CurrentUser)
        return what + ": current user " + std::to_string(got.CurrentUser) + ", expected " +
               std::to_string(expected.CurrentUser);
    for (std::size_t i = 0; i < got.Users.size(); ++i) {
        const TPalmUser& a = got.Users[i];
        const TPalmUser& b = expected.Users[i];
        if (a.UserId != b.UserId)
            return what + ": id of user " + std::to_string(i);
        if (Field(a.UserName) != Field(b.UserName))
            return Mismatch(what + ": name of user " + std::to_string(i), Field(a.UserName),
                            Field(b.UserName));
        if (Field(a.UserFolder) != Field(b.UserFolder))
            return Mismatch(what + ": folder of user " + std::to_string(i), Field(a.UserFolder),
                            Field(b.UserFolder));
    }
    return {};
}
} // namespace

std::string CheckUsersDatBytes(const unsigned char* data, std::size_t size) {
    if (size == 0)
        return {};
    // The name takes 0 to 32 bytes but no more than there are: a first byte of 40 asks for 7, and
    // an input of 5 bytes gives 4.
    const std::size_t nameLength = std::min<std::size_t>(data[0] % 33, size - 1);
    const std::string lastUser(reinterpret_cast<const char*>(data) + 1, nameLength);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + nameLength,
                                 size - 1 - nameLength);

    const auto parsed = ParseUsersFile(bytes, lastUser);
    // Bytes after what the reader needs change nothing: a complete file stays
    // complete whatever follows it, and a file cut short is cut short in every
    // shorter part too.
    const std::string longer = std::string(bytes) + std::string(64, '\x01');
    const auto extended = ParseUsersFile(longer, lastUser);
    if (!parsed) {
        // An empty file has no shorter part, and its size less 1 would wrap round.
        if (!bytes.empty() && ParseUsersFile(bytes.substr(0, bytes.size() - 1), lastUser))
            return "a file fails while a shorter part of it is read";
        return {};
    }
    if (!extended)
        return "bytes after a complete file make it fail";
    if (std::string fault = Compare(*extended, *parsed, "with bytes after the end"); !fault.empty())
        return fault;

    const TUsersFile& users = *parsed;
    // Through unsigned char a count of 200 stays 200, where a signed char would make it -56.
    if (users.Users.size() + users.LeftOut.size() != static_cast<unsigned char>(bytes[0]))
        return "users kept and left out differ from the count byte";
    // Zero is allowed even with no users, as it also stands for no match.
    if (users.CurrentUser < 0 ||
        (users.CurrentUser > 0 &&
         static_cast<std::size_t>(users.CurrentUser) >= users.Users.size()))
        return "current user " + std::to_string(users.CurrentUser) + " out of range";
    // With users "a", "b", "a" and the last user "a" this ends at 2; when no name matches it stays
    // 0.
    std::int32_t named = 0; // the last user of that name
    for (std::size_t i = 0; i < users.Users.size(); ++i) {
        const TPalmUser& u = users.Users[i];
        if (u.UserName[32] != '\0' || u.UserFolder[32] != '\0')
            return "a name or folder is not ended within 33 bytes";
        if (!FolderNameFault(Field(u.UserFolder)).empty())
            return Mismatch("a user kept whose folder name " + FolderNameFault(Field(u.UserFolder)),
                            Field(u.UserFolder), "");
        // strcmp stops at the first zero, so a last user's name with a zero inside counts only up
        // to there. It relies on the test above that the field is ended.
        if (std::strcmp(u.UserName, lastUser.c_str()) == 0)
            named = static_cast<std::int32_t>(i);
    }
    if (users.CurrentUser != named)
        return "current user " + std::to_string(users.CurrentUser) + ", the last one named so is " +
               std::to_string(named);

    // The same users, written as Palm Desktop writes them, read the same.
    const auto again = ParseUsersFile(Encode(users), lastUser);
    if (!again)
        return "the users written out again do not read";
    // Encode writes just the users that were kept, in their order, so none may be dropped now and
    // the current user must keep its index.
    return Compare(*again, users, "written out and read again");
}
