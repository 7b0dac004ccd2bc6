/*
 * Reads files in a temporary folder and checks what comes back when they change, either between
 * the look and the open or between two reads. For the first kind, a hook set in the reading code
 * calls SwapNow, which runs the current case's action through the global Swap. For the second, the
 * version taken from one read is handed to the following ones.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"
#include "files/FileChecks.h"
#include "files/PrivateFolder.h"

namespace fs = std::filesystem;

namespace {
// Kept at namespace scope so that the plain function SwapNow can reach lambdas that capture a
// test's locals.
std::function<void(const std::string&)> Swap;

// Calling an empty std::function throws, hence the check.
void SwapNow(int, const std::string& name) {
    if (Swap)
        Swap(name);
}

// Whatever is swapped in between the look and the open is not read: the
// open follows no link and waits on no pipe, and the file opened must be
// the one looked at.
TEST(OwnFileRead, AFileSwappedAfterTheLookIsNotRead) {
    TTempDir dir;
    const std::string path = dir.File("state.ini");
    const std::string secret = dir.File("secret.txt");
    WriteFileBytes(secret, "secret");
    const struct {
        const char* What;
        std::function<void(const std::string&)> Plant; // given the path
        int Error;                                     // 0: read
    } cases[] = {
        {"nothing swapped", [](const std::string&) {}, 0},
        {"a link to the user's own file",
         [&](const std::string& p) {
             // create_symlink fails on an existing path, so the file goes first; mkfifo below
             // needs the same.
             fs::remove(p);
             fs::create_symlink(secret, p);
         },
         ELOOP},
        {"a named pipe no program writes to",
         [](const std::string& p) {
             fs::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         EAGAIN},
        {"another file renamed over it",
         [&](const std::string& p) {
             // Both files exist at once here, so the new one cannot share the old one's inode
             // number, as a file deleted and written again might.
             WriteFileBytes(p + ".new", "other");
             fs::rename(p + ".new", p);
         },
         EAGAIN},
    };
    SetBeforeOwnFileOpenForTesting(SwapNow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // A link or pipe left by the previous case must go first: writing through the link could
        // change the secret file, and opening the pipe could block.
        fs::remove(path);
        WriteFileBytes(path, "[Files]\n");
        ::chmod(path.c_str(), 0600);
        Swap = c.Plant;
        // Starts non-empty to show that a failed read clears it.
        std::string bytes = "left over", why;
        const bool read = ReadStateFile(path, 1 << 20, bytes, why);
        EXPECT_EQ(read, c.Error == 0);
        EXPECT_EQ(why, c.Error ? std::strerror(c.Error) : "");
        EXPECT_EQ(bytes, c.Error ? "" : "[Files]\n");
    }
    // The stored lambda may refer to this test's locals, which end with it.
    Swap = nullptr;
    SetBeforeOwnFileOpenForTesting(nullptr);
}

// A file as read before is looked at, not read again, while it stays so.
TEST(OwnFileRead, AKnownVersionIsNotReadAgainUntilTheFileChanges) {
    TTempDir dir;
    const std::string path = dir.File("user.reg");
    WriteFileBytes(path, "first");
    std::string bytes;
    const TOwnFileRead first = ReadOwnFileAt(AT_FDCWD, path, {100}, bytes);
    ASSERT_EQ(first.Verdict, TOwnFileRead::Read);
    EXPECT_EQ(bytes, "first");
    const TFileVersion known = VersionOf(first.Seen);
    EXPECT_EQ(ReadOwnFileAt(AT_FDCWD, path, {100, false, &known}, bytes).Verdict,
              TOwnFileRead::Unchanged);
    EXPECT_EQ(bytes, "");
    // The length changes too, from 5 bytes to 14, so the difference does not rest on the file time
    // alone.
    WriteFileBytes(path, "second, longer");
    EXPECT_EQ(ReadOwnFileAt(AT_FDCWD, path, {100, false, &known}, bytes).Verdict,
              TOwnFileRead::Read);
    EXPECT_EQ(bytes, "second, longer");
    // The 14 bytes exceed the limit of 10, and known still describes "first", so Unchanged cannot
    // be the answer.
    EXPECT_EQ(ReadOwnFileAt(AT_FDCWD, path, {10, false, &known}, bytes).Verdict,
              TOwnFileRead::TooLarge);
}
} // namespace
