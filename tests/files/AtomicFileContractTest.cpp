/*
 * Checks a file writer and a file reader against real files in a temporary folder. A write goes
 * through Open, Write, Finish and Replace in that order, and the target's name shows the new bytes
 * only after Replace. Most writer cases end by listing the folder, so a stray temporary file fails
 * them as surely as wrong contents. The reader cases cover reads at and past the end, and what
 * Open refuses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "TempDir.h"
#include "files/AtomicFile.h"
#include "files/InputFile.h"

// What the one writer and the one reader promise on every system: these
// cases run here and, against the Windows side, under Wine
// (win/CMakeLists.txt). Names are ASCII, so that they mean the same in
// every encoding.
namespace fs = std::filesystem;

namespace {

class AtomicFileContract : public ::testing::Test {
protected:
    // Bare names of all entries, hidden ones included, so comparing the whole set also catches
    // leftover temporary files.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir.Path()))
            names.insert(e.path().filename().string());
        return names;
    }
    // One whole write; the error text when it fails.
    static std::string Save(const std::string& path, const std::string& bytes,
                            const char* backup = nullptr) {
        TAtomicFile out(path);
        if (backup)
            out.KeepBackup(backup);
        // The chain stops at the first step that fails, so Replace is reached only after a
        // successful Finish.
        if (out.Open() && out.Write(bytes.data(), bytes.size()) && out.Finish() && out.Replace())
            return "";
        // An empty string means success to the callers, so a failure that left no text still has
        // to return something.
        return out.ErrorText().empty() ? "failed without words" : out.ErrorText();
    }
    // Must stay declared before Path and Backup: members are initialised in declaration order, and
    // both call Dir.File.
    TTempDir Dir;
    const std::string Path = Dir.File("t.pdb");
    const std::string Backup = Dir.File("t.pd_");
};

TEST_F(AtomicFileContract, ReplacesTheFileAndKeepsTheVersionBeforeAsBackup) {
    const struct {
        const char* What;
        const char* Before;       // at the target, nullptr: none
        const char* BackupBefore; // nullptr: none
        const char* KeepBackup;
        // A backup asked for with no file to back up also removes the stale one: the fifth case
        // starts with "older" and ends with t.pdb alone. Without the request, as in the sixth,
        // "older" stays.
        const char* BackupAfter; // nullptr: none
    } cases[] = {
        {"a new file", nullptr, nullptr, nullptr, nullptr},
        {"over a file", "old", nullptr, nullptr, nullptr},
        {"over a file, with a backup", "old", nullptr, ".pd_", "old"},
        {"over a file and its earlier backup", "old", "older", ".pd_", "old"},
        {"a new file where a backup is left", nullptr, "older", ".pd_", nullptr},
        {"over a file, an earlier backup not asked for", "old", "older", nullptr, "older"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The cases share one folder, so both names are cleared first; remove does not throw when
        // the file is absent.
        fs::remove(Path);
        fs::remove(Backup);
        if (c.Before)
            WriteFileBytes(Path, c.Before);
        if (c.BackupBefore)
            WriteFileBytes(Backup, c.BackupBefore);
        EXPECT_EQ(Save(Path, "new contents", c.KeepBackup), "");
        EXPECT_EQ(ReadFileBytes(Path), "new contents");
        std::set<std::string> names = {"t.pdb"};
        if (c.BackupAfter) {
            EXPECT_EQ(ReadFileBytes(Backup), c.BackupAfter);
            names.insert("t.pd_");
        }
        EXPECT_EQ(Names(), names);
    }
}

// Until Replace, whoever looks at the name finds the old file; a write given
// up leaves it so, and nothing beside it.
TEST_F(AtomicFileContract, TheOldFileStaysUntilReplaceAndAfterAWriteGivenUp) {
    WriteFileBytes(Path, "old");
    {
        TAtomicFile out(Path);
        out.KeepBackup(".pd_");
        ASSERT_TRUE(out.Open()) << out.ErrorText();
        // False for a regular target: the bytes go to a temporary file, not into the old one.
        EXPECT_FALSE(out.WritesInto());
        EXPECT_TRUE(out.Write("new", 3));
        EXPECT_EQ(ReadFileBytes(Path), "old");
        EXPECT_TRUE(out.Finish()) << out.ErrorText();
        EXPECT_EQ(ReadFileBytes(Path), "old");
        // The backup too appears only with Replace, not with Finish.
        EXPECT_FALSE(fs::exists(Backup));
    }
    // The writer was destroyed at the brace above without Replace, which is how a write is given
    // up.
    EXPECT_EQ(ReadFileBytes(Path), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"t.pdb"});
}

TEST_F(AtomicFileContract, WriteAtOverwritesAndTheNextWriteGoesOnAtTheEnd) {
    TAtomicFile out(Path);
    ASSERT_TRUE(out.Open()) << out.ErrorText();
    EXPECT_TRUE(out.Write("hello world", 11));
    // WriteAt leaves the append position alone: after 11 bytes, "J" lands at 0 and the following
    // "!" at 11, not at 1, which makes 12 bytes.
    EXPECT_TRUE(out.WriteAt(0, "J", 1));
    EXPECT_TRUE(out.Write("!", 1));
    EXPECT_TRUE(out.Finish() && out.Replace()) << out.ErrorText();
    EXPECT_EQ(ReadFileBytes(Path), "Jello world!");
}

// A second write of the same file does not take the first one's temporary
// file away (only those of a write that was killed go); the later Replace
// wins.
TEST_F(AtomicFileContract, TwoWritesAtOnceEachKeepTheirOwnTemporaryFile) {
    TAtomicFile first(Path);
    ASSERT_TRUE(first.Open()) << first.ErrorText();
    EXPECT_TRUE(first.Write("first", 5));
    // Opens, replaces and is destroyed while first is still open, so its clean-up meets a
    // temporary file in use.
    EXPECT_EQ(Save(Path, "second"), "");
    EXPECT_EQ(ReadFileBytes(Path), "second");
    EXPECT_TRUE(first.Finish() && first.Replace()) << first.ErrorText();
    EXPECT_EQ(ReadFileBytes(Path), "first");
    EXPECT_EQ(Names(), std::set<std::string>{"t.pdb"});
}

TEST_F(AtomicFileContract, WhatCannotBeWrittenFailsWithTheSystemsWords) {
    fs::create_directory(Dir.File("folder"));
    for (const std::string& path : {Dir.File("missing/t.pdb"), Dir.File("folder")}) {
        SCOPED_TRACE(path);
        EXPECT_NE(Save(path, "x"), "");
    }
    EXPECT_EQ(Names(), std::set<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(Dir.File("folder")));
}

TEST_F(AtomicFileContract, TheReaderReadsWhereItIsAsked) {
    WriteFileBytes(Path, "0123456789");
    TInputFile in;
    ASSERT_TRUE(in.Open(Path, {})) << in.ErrorText();
    EXPECT_EQ(in.Size(), 10u);
    EXPECT_GT(in.ModificationTime(), 0);
    // A read across the end is cut short: 10 bytes asked at 6 give the 4 that are left. A read at
    // the end (10) or beyond it (20) gives 0 bytes and is no error.
    const struct {
        std::uint64_t At;
        std::size_t Count;
        std::string Got;
    } reads[] = {{0, 4, "0123"}, {6, 10, "6789"}, {10, 4, ""}, {20, 4, ""}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.At);
        char buf[16] = {};
        const long long n = in.ReadAt(r.At, buf, r.Count);
        // Has to stop the test here: a negative count cast to size_t below would become a huge
        // length.
        ASSERT_GE(n, 0) << in.ErrorText();
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), r.Got);
    }
    EXPECT_EQ(ModificationTimeOf(Path), in.ModificationTime());
    in.Close();

    EXPECT_TRUE(SameFile(Path, Dir.File("./t.pdb")));
    EXPECT_FALSE(SameFile(Path, Backup));
    // A missing file has time 0, which is why the existing one is checked above to be greater than
    // 0.
    EXPECT_EQ(ModificationTimeOf(Backup), 0);
}

TEST_F(AtomicFileContract, TheReaderRefusesWhatItCannotRead) {
    WriteFileBytes(Dir.File("locked.pdb"), "x");
    fs::permissions(Dir.File("locked.pdb"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(Dir.File("folder"));
    TInputFile::TOptions writable;
    writable.Writable = true;
    const struct {
        std::string Path;
        TInputFile::TOptions Options;
        const char* WhatItIs;
    } cases[] = {
        {Dir.File("missing.pdb"), {}, ""},
        {Dir.File("folder"), {}, "a folder"},
        {Dir.File("locked.pdb"), writable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        TInputFile in;
        EXPECT_FALSE(in.Open(c.Path, c.Options));
        EXPECT_NE(in.ErrorText(), "");
        EXPECT_EQ(in.WhatItIs(), c.WhatItIs);
    }
    TInputFile in;
    // The same file opens without Writable, so it was the request to write that got it refused.
    EXPECT_TRUE(in.Open(Dir.File("locked.pdb"), {})) << in.ErrorText();
    in.Close();
    // Windows does not delete a read-only file, so the write permission returns before the folder
    // is cleared away; add keeps the read bits.
    fs::permissions(Dir.File("locked.pdb"), fs::perms::owner_write, fs::perm_options::add);
}

} // namespace
