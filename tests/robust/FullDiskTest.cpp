/*
 * Makes writes fail for real, by a full disk or a file-size limit, and checks that the files from
 * before survive. The full-disk cases run through OnSmallDisk, which mounts a small disk in a
 * child, and Sweep, which repeats one attempt with more and more free room until it succeeds. The
 * limit cases set RLIMIT_FSIZE in a child and compare the files from the parent. Faults travel
 * back as strings, since test failures recorded in the child's memory would be lost with it.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/resource.h>

#include "FakeUserPort.h"
#include "FaultSupport.h"
#include "PalmDesktop.h"
#include "TempDir.h"
#include "files/AtomicFile.h"
#include "palm/Install.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"
#include "print/printer/Printer.h"
#include "settings/Profile.h"
#include "textio/TextExchange.h"

namespace fs = std::filesystem;

namespace {
// Compared with the whole text of the box, so a change of wording in the program must be made here
// too.
const char* const kSaveError = "There was an error in saving the file. This may be caused by an "
                               "invalid filename or a full or write protected disk.";
// Holds 64 steps of kStep, which bounds a sweep to 65 attempts.
constexpr std::size_t kDiskSize = 256 * 1024;
constexpr long long kStep = 4096;

// Databases carry their date in the header. With the clock fixed, bytes built directly by
// BuildDatabaseFile can be compared with those of a saved file.
TDateTime FixedNow() {
    return MakeDateTime(2024, 2, 3, 4, 5, 6);
}

std::string Bytes(const std::string& path) {
    // The marker keeps a missing file distinct from an empty one, so a file that vanishes counts
    // as a change.
    return fs::exists(path) ? ReadFileBytes(path) : "<missing>";
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    // Lists one level and does not go into subfolders; a folder further down needs a call of its
    // own.
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Takes all but keep bytes of the free room on the disk of folder.
void Fill(const std::string& folder, long long keep) {
    std::ofstream out(folder + "/filler", std::ios::binary);
    const std::string block(kStep, 'f');
    // With 20480 bytes free and 8192 to keep, left starts at 12288 and three blocks are written.
    // When keep is at least the free room, the filler is still created, but empty. A failed write
    // ends the loop.
    for (long long left = FreeBytes(folder) - keep; left > 0 && out; left -= kStep)
        out.write(block.data(), static_cast<std::streamsize>(std::min(left, kStep)));
}

// The child's work fails the test when it reports anything; "skip: " means
// the machine allows no small disk.
#define EXPECT_CHILD_OK(result)                                                                    \
    do {                                                                                           \
        const std::string r = (result);                                                            \
        if (r.rfind("skip: ", 0) == 0)                                                             \
            GTEST_SKIP() << r.substr(6);                                                           \
        EXPECT_EQ(r, "");                                                                          \
    } while (0)

// Each case runs in a child process whose temporary folder is a small file
// system of its own, filled up a little less each time: the save fails at
// ever later points until it succeeds. Every failed attempt must leave the
// files as they were and take no room; the first success must give the new
// file and the backup of the one before. Needs the right to mount (root); the
// machines that run the tests as root have it, elsewhere the cases skip.
class FullDiskTest : public ::testing::TestWithParam<bool> {
protected:
    FullDiskTest() {
        // Both settings are global to the process. They are made before the fork, so the child
        // inherits them, and the destructor puts them back for the tests that follow.
        SetClockForTesting(&FixedNow);
        TAtomicFile::SetUnnamedTempFilesForTesting(GetParam());
    }
    ~FullDiskTest() override {
        SetClockForTesting(nullptr);
        TAtomicFile::SetUnnamedTempFilesForTesting(true);
    }

    // Runs attempt() on ever less full disks, with check(ok, port) after
    // each. room: a failed attempt leaves the room on the disk as it was
    // (not so where a first step may have succeeded).
    std::string Sweep(const std::function<bool(TFakeUserPort&)>& attempt,
                      const std::function<std::string(bool, const TFakeUserPort&)>& check,
                      bool room = true) {
        const std::string folder = Dir.Path().string();
        // Taken before the first attempt, with the filler added because it is still there when the
        // names are compared. Files that an attempt creates for good, such as a backup, must
        // therefore exist before the sweep starts.
        const std::set<std::string> names = [&] {
            auto n = Names(Dir.Path());
            n.insert("filler");
            return n;
        }();
        int failures = 0;
        for (long long keep = 0; keep <= static_cast<long long>(kDiskSize); keep += kStep) {
            // Measured before the filler is written and compared after it is removed, so that the
            // difference is the attempt's alone.
            const long long freeBefore = FreeBytes(folder);
            Fill(folder, keep);
            // A fresh port for each attempt, so that boxes from earlier failures are not counted
            // again.
            TFakeUserPort port;
            const bool ok = attempt(port);
            const std::string where = "with " + std::to_string(keep) + " bytes free: ";
            if (port.BusyDepth != 0)
                return where + "busy pointer left on";
            // Runs while the disk is still filled, and for failed attempts as well as for the
            // successful one.
            if (std::string fault = check(ok, port); !fault.empty())
                return where + fault;
            if (!ok) {
                ++failures;
                // A failure must be reported once: no box at all is as wrong as two.
                if (port.Boxes.size() != 1 || port.Boxes[0].Text != kSaveError)
                    return where + "no save error, or more boxes";
            }
            if (Names(Dir.Path()) != names)
                return where + "files other than before are left";
            fs::remove(folder + "/filler");
            if (room && !ok && FreeBytes(folder) != freeBefore)
                return where + "the failed attempt took room on the disk";
            // The first success ends the sweep. At least three failures must come before it, or
            // the attempt would hardly have been stopped at different points.
            if (ok)
                return failures >= 3 ? "" : "the disk was never full enough to fail";
        }
        return "never succeeded, even with the disk nearly empty";
    }

    std::string OnSmallDisk(const std::function<std::string()>& scenario) {
        return RunInChild([&]() -> std::string {
            // The mount covers the temporary folder for the child alone. It must come before the
            // scenario, which would otherwise write its files to the machine's own disk.
            if (std::string why = MountSmallDisk(Dir.Path().string(), kDiskSize); !why.empty())
                return "skip: " + why;
            return scenario();
        });
    }

    TTempDir Dir;
};

INSTANTIATE_TEST_SUITE_P(TempFiles, FullDiskTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(FullDiskTest, SaveKeepsTheFileAndItsBackup) {
    EXPECT_CHILD_OK(OnSmallDisk([&]() -> std::string {
        const std::string path = Dir.File("x.pdb");
        TFakeUserPort port;
        // Two saves, so that both the file and its backup exist before the sweep records the
        // names: version 1 in the file, version 0 in the backup.
        for (int v : {0, 1}) {
            TDocument old = VersionDoc(v, 5, 10);
            old.SetFileName(path);
            if (!SaveDatabase(old, port, ""))
                return "the first saves fail";
        }
        // Far larger than the versions before it (20 x 200 cells against 5 x 10), so that several
        // steps of free room are too small for it.
        TDocument doc = VersionDoc(2, 20, 200);
        doc.SetFileName(path);
        const std::string fresh =
            BuildDatabaseFile(doc.Table, doc.DatabaseName(), DateToHeaderCount(FixedNow()));
        std::string oldFile, oldBackup;
        return Sweep(
            [&](TFakeUserPort& p) {
                // Read again before each attempt, because a failed save may already have replaced
                // the backup.
                oldFile = Bytes(path);
                oldBackup = Bytes(Dir.File("x.pd_"));
                doc.SetModified(true);
                return SaveDatabase(doc, p, "");
            },
            [&](bool ok, const TFakeUserPort&) -> std::string {
                const std::string file = Bytes(path), backup = Bytes(Dir.File("x.pd_"));
                if (file != (ok ? fresh : oldFile))
                    return "the file is neither complete version";
                // After a success the backup must be the file as it was before the attempt. After
                // a failure the former backup will do as well, since the save may have stopped
                // before or after replacing it.
                if (backup != oldFile && (ok || backup != oldBackup))
                    return "the backup is no complete earlier version";
                // The mark must be cleared by a success and kept by a failure, so the two values
                // must differ.
                if (doc.Modified() == ok)
                    return "the table's changed mark";
                return "";
            });
    }));
}

TEST_P(FullDiskTest, ExportKeepsTheFileAndItsBackup) {
    EXPECT_CHILD_OK(OnSmallDisk([&]() -> std::string {
        const std::string path = Dir.File("data.csv");
        TFakeUserPort port;
        TDocument doc = VersionDoc(2, 20, 200);
        // Exported first just to learn the expected bytes of version 2. The two exports after it
        // put older contents back, leaving version 1 in the file and version 0 in the backup.
        if (!ExportTextFile(doc, port, path, 1))
            return "the first export fails";
        const std::string fresh = ReadFileBytes(path);
        for (int v : {0, 1}) {
            TDocument old = VersionDoc(v, 5, 10);
            if (!ExportTextFile(old, port, path, 1))
                return "the first exports fail";
        }
        std::string oldFile, oldBackup;
        return Sweep(
            [&](TFakeUserPort& p) {
                oldFile = Bytes(path);
                oldBackup = Bytes(Dir.File("data.CS_"));
                return ExportTextFile(doc, p, path, 1);
            },
            [&](bool ok, const TFakeUserPort&) -> std::string {
                const std::string file = Bytes(path), backup = Bytes(Dir.File("data.CS_"));
                if (file != (ok ? fresh : oldFile))
                    return "the file is neither complete version";
                if (backup != oldFile && (ok || backup != oldBackup))
                    return "the backup is no complete earlier version";
                return "";
            });
    }));
}

// Install with "Backup Database at Hotsync": the own file is saved, then
// the copy written; the registry file that marks the user lies on the same
// disk.
TEST_P(FullDiskTest, InstallKeepsTheFilesTheCopyAndTheRegistry) {
    EXPECT_CHILD_OK(OnSmallDisk([&]() -> std::string {
        // Built inside the child after the mount, so that the user folders and the registry file
        // share the small disk.
        TPalmDesktop palm(Dir, ThreePalmUsers(), "Bob");
        const std::string own = Dir.File("Books.pdb");
        const std::string copy = palm.InstallFolder("AlphaUser") + "/Books.pdb";
        TFakeUserPort port;
        // The first installs also bring the registry file to its final state for this user. The
        // text read after them must then stay the same through the whole sweep.
        for (int v : {0, 1}) {
            TDocument old = VersionDoc(v, 5, 10);
            old.SetFileName(own);
            if (!InstallForHotSync(old, port, *palm.Data, 1, true))
                return "the first installs fail";
        }
        const std::string registry = palm.RegistryText();
        TDocument doc = VersionDoc(2, 20, 200);
        doc.SetFileName(own);
        const std::string fresh =
            BuildDatabaseFile(doc.Table, doc.DatabaseName(), DateToHeaderCount(FixedNow()));
        std::string oldOwn, oldBackup, oldCopy;
        return Sweep(
            [&](TFakeUserPort& p) {
                oldOwn = Bytes(own);
                oldBackup = Bytes(Dir.File("Books.pd_"));
                oldCopy = Bytes(copy);
                doc.SetModified(true);
                return InstallForHotSync(doc, p, *palm.Data, 1, true);
            },
            [&](bool ok, const TFakeUserPort& p) -> std::string {
                const std::string file = Bytes(own), backup = Bytes(Dir.File("Books.pd_"));
                // The own file is saved before the copy is written, so it may be new although the
                // install failed. This is also why the sweep does not compare the free room here.
                if (file != oldOwn && file != fresh)
                    return "the own file is neither complete version";
                // If the own file is new, its backup must be the file from before this attempt or
                // the new version; after an earlier attempt that got as far as saving, these are
                // the same. If the own file is not new, the backup is either untouched or already
                // equal to the old file.
                if (file == fresh ? backup != oldOwn && backup != fresh
                                  : backup != oldBackup && backup != oldOwn)
                    return "the backup is no complete earlier version";
                // Unlike the own file, the copy may change only when the whole install succeeds.
                if (Bytes(copy) != (ok ? fresh : oldCopy))
                    return "the copy is neither complete version";
                if (palm.RegistryText() != registry)
                    return "the registry file changed";
                // Looks for leftovers in the install folder itself, since the sweep lists just the
                // top folder.
                if (Names(fs::path(copy).parent_path()) != std::set<std::string>{"Books.pdb"})
                    return "files other than the copy in the install folder";
                if (ok && (p.Boxes.size() != 1 ||
                           p.Boxes[0].Text != "The Database is saved and ready for Hotsync."))
                    return "no closing message";
                return "";
            },
            false);
    }));
}

// The copy of Install fails part-way under a file-size limit, at several
// points; the copy waiting from before stays whole, and so does the
// registry file whose rewrite the lowest limits break too.
TEST(InstallUnderFileSizeLimit, CopyThatCannotBeWrittenLeavesTheWaitingOne) {
    // This test has no fixture to fix the clock, so it sets it here and resets it at the end.
    SetClockForTesting(&FixedNow);
    TTempDir dir;
    TPalmDesktop palm(dir, ThreePalmUsers(), "Bob");
    const std::string copy = palm.InstallFolder("AnnF") + "/Books.pdb";
    TDocument old = VersionDoc(1, 5, 10);
    old.SetFileName(dir.File("Books.pdb"));
    TFakeUserPort port;
    // User 0 is the one whose install folder was taken above; the sweep's install uses 1 for
    // AlphaUser.
    ASSERT_TRUE(InstallForHotSync(old, port, *palm.Data, 0, false));
    const std::string waiting = ReadFileBytes(copy);
    const std::string registry = palm.RegistryText();
    TDocument doc = VersionDoc(2, 20, 200);
    doc.SetFileName(old.FileName());
    const std::size_t full =
        BuildDatabaseFile(doc.Table, doc.DatabaseName(), DateToHeaderCount(FixedNow())).size();

    // The limits run from no byte at all to one byte short of the whole file, where just the last
    // byte cannot be written.
    for (const std::size_t limit :
         {std::size_t{0}, std::size_t{100}, std::size_t{4096}, full / 2, full - 1}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(RunInChild([&]() -> std::string {
                      // By default this signal kills a process that writes past its limit.
                      // Ignored, it lets the write fail with an error that the program can report.
                      std::signal(SIGXFSZ, SIG_IGN);
                      const rlimit small{limit, limit};
                      // Sets the hard limit too, which an ordinary process cannot raise again; in
                      // a child it ends with the child. It applies to files, not to the pipe that
                      // carries the result.
                      setrlimit(RLIMIT_FSIZE, &small);
                      TFakeUserPort p;
                      // Changes the child's copy of doc, so the parent's document is the same for
                      // each limit.
                      doc.SetModified(true);
                      if (InstallForHotSync(doc, p, *palm.Data, 0, false))
                          return "the install succeeded";
                      if (p.Boxes.size() != 1 || p.Boxes[0].Text != kSaveError)
                          return "boxes: " + std::to_string(p.Boxes.size()) + " " + p.LastText();
                      if (!doc.Modified())
                          return "the table counts as saved";
                      return "";
                  }),
                  "");
        // Checked in the parent, because files on disk, unlike memory, are shared with the child.
        EXPECT_EQ(ReadFileBytes(copy), waiting);
        EXPECT_EQ(palm.RegistryText(), registry);
        EXPECT_EQ(Names(fs::path(copy).parent_path()), std::set<std::string>{"Books.pdb"});
    }
    SetClockForTesting(nullptr);
}
} // namespace

namespace {
// The settings file is rewritten at every change of the recent files; a
// rewrite that fails must leave the file as it was.
TEST(SettingsUnderFileSizeLimit, FailedWriteLeavesTheFile) {
    TTempDir dir;
    const std::string path = dir.File("Velmo_PC.ini");
    // More than 300 bytes, so a complete rewrite cannot fit under the limit of 100.
    const std::string before = "[Files]\nFile1=" + std::string(300, 'a') + "\nFile2=/b.pdb\n";
    WriteFileBytes(path, before);
    EXPECT_EQ(RunInChild([&]() -> std::string {
                  std::signal(SIGXFSZ, SIG_IGN);
                  const rlimit small{100, 100};
                  setrlimit(RLIMIT_FSIZE, &small);
                  if (MakeIniFileProfile(path)->WriteString("Files", "File3", "/c.pdb"))
                      return "the write succeeded";
                  return "";
              }),
              "");
    EXPECT_EQ(ReadFileBytes(path), before);
    // A temporary file left beside the settings would show up here.
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Velmo_PC.ini"});
}
} // namespace

namespace {
// Printing into a file writes as Save does: a print that cannot be written
// whole leaves the former file as it was, and nothing beside it.
TEST(PrintUnderFileSizeLimit, FailedPrintLeavesTheFormerFile) {
    TTempDir dir;
    const std::string path = dir.File("table.pdf");
    // Short enough to lie under the limit, and not a complete PDF: the test needs just bytes it
    // can recognise again.
    const std::string before = "%PDF-1.4 the former print\n";
    WriteFileBytes(path, before);
    const TDocument doc = VersionDoc(1, 20, 300);
    EXPECT_EQ(RunInChild([&]() -> std::string {
                  std::signal(SIGXFSZ, SIG_IGN);
                  const rlimit small{4096, 4096};
                  setrlimit(RLIMIT_FSIZE, &small);
                  TFakeUserPort port;
                  if (PrintTableToPdf(doc, path, port))
                      return "the print succeeded";
                  // The end of the message is the system's text for a write past the file-size
                  // limit.
                  if (port.Boxes.size() != 1 ||
                      port.Boxes[0].Text != "Printing to " + path + " failed: File too large.")
                      return "the message: " + port.LastText();
                  return "";
              }),
              "");
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"table.pdf"});
    TFakeUserPort port;
    // The same print without the limit, in the parent, shows that the limit alone made the first
    // one fail, and that the former file can still be replaced.
    ASSERT_TRUE(PrintTableToPdf(doc, path, port)) << port.LastText();
    EXPECT_EQ(ReadFileBytes(path).rfind("%PDF-", 0), 0u);
    EXPECT_GT(ReadFileBytes(path).size(), 4096u) << "the limit must be smaller than the print";
}
} // namespace
