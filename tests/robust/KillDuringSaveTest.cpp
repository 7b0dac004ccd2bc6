#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FakeUserPort.h"
#include "FaultSupport.h"
#include "PalmDesktop.h"
#include "TempDir.h"
#include "files/AtomicFile.h"
#include "palm/Install.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"
#include "textio/TextExchange.h"

namespace fs = std::filesystem;

namespace {
constexpr int kFields = 20;
constexpr int kRecords = 1500;

// VELMO_KILLS sets the number of kills of each case (for a long run).
int Kills(int usual) {
    const char* env = std::getenv("VELMO_KILLS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : usual;
}

// Versions differ in their number of records too, so that a file of one
// version cut short or mixed with another never looks whole.
TDocument Version(int v) {
    return VersionDoc(v, kFields, kRecords + v % 7 * 50);
}

// What one kill found.
struct TTally {
    int Kills = 0;
    int Incomplete = 0;       // a file under the user's name that is no complete version
    int BackupIncomplete = 0; // a backup that is missing or no complete version
    int Unchanged = 0;        // kills that came before the first new version was in place
    int TempLeft = 0;         // hidden temporary files left behind by a kill
    int TempKept = 0;         // those still there after the next write
    std::string FirstFault;

    void Fault(int& counter, const std::string& what) {
        ++counter;
        if (FirstFault.empty())
            FirstFault = "after kill " + std::to_string(Kills) + ": " + what;
    }
    void Report(const char* name) const {
        std::cout << name << ": " << Kills << " kills, " << Incomplete << " incomplete files, "
                  << BackupIncomplete << " incomplete backups, " << Unchanged
                  << " before the first new version, " << TempLeft << " temporary files left, "
                  << TempKept << " after the next write\n";
    }
};

// The version a database file holds, when it is one complete version: its
// table read back as Open reads it is that version's table. -1 otherwise.
int DatabaseVersion(const std::string& path, std::string& fault) {
    if (!fs::exists(path)) {
        fault = path + " is missing";
        return -1;
    }
    TDocument read;
    if (!ReadDatabaseTable(path, read, fault))
        return -1;
    const int v = VersionOfName(read.DatabaseName());
    if (v < 0) {
        fault = "no version in the name " + read.DatabaseName();
        return -1;
    }
    fault = CompareCells(read.Table, Version(v).Table);
    return fault.empty() ? v : -1;
}

// The temporary files a kill left in folder: hidden ones beside the files.
int TemporaryFiles(const fs::path& folder) {
    int count = 0;
    for (const auto& e : fs::directory_iterator(folder))
        count += e.path().filename().string().front() == '.';
    return count;
}

// Counts what a kill left in the folders, then writes version v once more
// in this process: that write must leave no temporary file behind.
void WriteAgain(TTally& tally, const std::vector<fs::path>& folders,
                const std::function<void(int)>& step, int v) {
    for (const fs::path& folder : folders)
        tally.TempLeft += TemporaryFiles(folder);
    step(v);
    for (const fs::path& folder : folders)
        if (TemporaryFiles(folder) > 0)
            tally.Fault(tally.TempKept,
                        "a temporary file outlived the next write in " + folder.string());
}

// Every case with the unnamed temporary files of Linux and with the named
// ones used elsewhere.
class KillDuringSave : public ::testing::TestWithParam<bool> {
protected:
    KillDuringSave() { TAtomicFile::SetUnnamedTempFilesForTesting(GetParam()); }
    ~KillDuringSave() override { TAtomicFile::SetUnnamedTempFilesForTesting(true); }
};

INSTANTIATE_TEST_SUITE_P(TempFiles, KillDuringSave, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// Starts a child that runs step(v) for v = first, first + 1, ... until it
// is killed, kills it after a random delay of up to maxDelay, and waits for
// it.
void RunAndKill(int first, const std::function<void(int)>& step, std::mt19937& random,
                std::chrono::microseconds maxDelay) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        for (int v = first;; ++v)
            step(v);
    }
    std::uniform_int_distribution<long long> delay(0, maxDelay.count());
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
}

// How long one step takes, so that the kills spread over a few steps.
std::chrono::microseconds StepTime(const std::function<void(int)>& step) {
    const auto start = std::chrono::steady_clock::now();
    for (int v = 1000; v < 1003; ++v)
        step(v);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// Save, again and again, of a large table that gets a new version each
// time; the process is killed at random moments. The file under the user's
// name must always be a complete version no older than the one before, and
// the ".pd_" backup a complete version too, the one before it or the same.
TEST_P(KillDuringSave, FileAndBackupAreAlwaysCompleteVersions) {
    TTempDir dir;
    const std::string path = dir.File("big.pdb");
    const std::string backup = dir.File("big.pd_");
    auto save = [&](int v) {
        TDocument doc = Version(v);
        doc.SetFileName(path);
        TFakeUserPort port;
        SaveDatabase(doc, port, "");
    };
    const auto maxDelay = StepTime(save) * 2; // some six saves
    save(0);
    save(1);
    std::mt19937 random(20240203);
    TTally tally;
    int last = 1;
    for (int k = 0; k < Kills(200); ++k) {
        RunAndKill(last + 1, save, random, maxDelay);
        ++tally.Kills;
        std::string fault;
        const int v = DatabaseVersion(path, fault);
        if (v < last) {
            tally.Fault(tally.Incomplete, v < 0 ? fault : "an older version came back");
            break;
        }
        const int b = DatabaseVersion(backup, fault);
        if (b != v - 1 && b != v)
            tally.Fault(tally.BackupIncomplete,
                        b < 0 ? "backup: " + fault : "the backup is not the version before");
        WriteAgain(tally, {dir.Path()}, save, v);
        if (v == last)
            ++tally.Unchanged;
        last = v;
    }
    tally.Report("Save");
    EXPECT_EQ(tally.FirstFault, "");
    EXPECT_GT(last, 1 + tally.Kills / 4) << "the kills came too soon to let saves finish";
}

// Export the same way: the text file and its ".CS_" backup are always
// complete versions, as an export of that version writes them.
TEST_P(KillDuringSave, ExportedFileAndBackupAreAlwaysCompleteVersions) {
    TTempDir dir;
    const std::string path = dir.File("big.csv");
    const std::string backup = dir.File("big.CS_");
    auto exportVersion = [&](int v, const std::string& to) {
        TDocument doc = Version(v);
        TFakeUserPort port;
        ExportTextFile(doc, port, to, 1);
    };
    // The text of each version as an export writes it.
    std::map<int, std::string> texts;
    auto text = [&](int v) -> const std::string& {
        auto it = texts.find(v);
        if (it == texts.end()) {
            const std::string scratch = dir.File("scratch.txt");
            exportVersion(v, scratch);
            it = texts.emplace(v, ReadFileBytes(scratch)).first;
            fs::remove(scratch);
        }
        return it->second;
    };
    auto versionOf = [&](const std::string& file) {
        if (!fs::exists(file))
            return -1;
        const std::string bytes = ReadFileBytes(file);
        int v = -1;
        if (std::sscanf(bytes.c_str(), "\"Field 1 v%d", &v) != 1 || v < 0 || bytes != text(v))
            return -1;
        return v;
    };
    auto step = [&](int v) { exportVersion(v, path); };
    const auto maxDelay = StepTime(step) * 2;
    step(0);
    step(1);
    std::mt19937 random(20240204);
    TTally tally;
    int last = 1;
    for (int k = 0; k < Kills(50); ++k) {
        RunAndKill(last + 1, step, random, maxDelay);
        ++tally.Kills;
        const int v = versionOf(path);
        if (v < last) {
            tally.Fault(tally.Incomplete, "the text file is no complete newer version");
            break;
        }
        const int b = versionOf(backup);
        if (b != v - 1 && b != v)
            tally.Fault(tally.BackupIncomplete, "the backup is no complete version before");
        WriteAgain(tally, {dir.Path()}, step, v);
        if (v == last)
            ++tally.Unchanged;
        last = v;
    }
    tally.Report("Export");
    EXPECT_EQ(tally.FirstFault, "");
}

// Install with "Backup Database at Hotsync", the same way: the own file, its
// backup and the copy in the install folder are always complete versions
// (the copy no newer than the own file, and never older than before), and
// the registry file that marks the user is whole.
TEST_P(KillDuringSave, InstallLeavesCompleteFilesAndRegistry) {
    TTempDir dir;
    TPalmDesktop palm(dir, ThreePalmUsers(), "Bob");
    const std::string own = dir.File("Books.pdb");
    const std::string backup = dir.File("Books.pd_");
    const std::string copy = palm.InstallFolder("BobF") + "/Books.pdb";
    auto install = [&](int v) {
        TDocument doc = Version(v);
        doc.SetFileName(own);
        TFakeUserPort port;
        InstallForHotSync(doc, port, *palm.Data, 2, true);
    };
    const auto maxDelay = StepTime(install) * 2;
    install(0);
    install(1);
    const std::string registry = palm.RegistryText();
    std::mt19937 random(20240205);
    TTally tally;
    int last = 1;
    int lastCopy = 1;
    for (int k = 0; k < Kills(50); ++k) {
        RunAndKill(last + 1, install, random, maxDelay);
        ++tally.Kills;
        std::string fault;
        const int v = DatabaseVersion(own, fault);
        if (v < last) {
            tally.Fault(tally.Incomplete, v < 0 ? fault : "an older version came back");
            break;
        }
        const int b = DatabaseVersion(backup, fault);
        if (b != v - 1 && b != v)
            tally.Fault(tally.BackupIncomplete, b < 0 ? "backup: " + fault : "backup version");
        // The copy follows the own file; a kill between the two leaves it
        // behind, as many kills in a row may.
        const int c = DatabaseVersion(copy, fault);
        if (c < lastCopy || c > v)
            tally.Fault(tally.Incomplete, c < 0 ? "copy: " + fault : "copy version");
        if (palm.RegistryText() != registry)
            tally.Fault(tally.Incomplete, "the registry file changed");
        WriteAgain(tally, {dir.Path(), palm.InstallFolder("BobF")}, install, v);
        lastCopy = v;
        if (v == last)
            ++tally.Unchanged;
        last = v;
    }
    tally.Report("Install");
    EXPECT_EQ(tally.FirstFault, "");
}
} // namespace
