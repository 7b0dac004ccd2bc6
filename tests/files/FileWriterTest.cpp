#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DbFileBytes.h"
#include "DeviceNodes.h"
#include "FakeUserPort.h"
#include "TempDir.h"
#include "files/AtomicFile.h"
#include "files/InputFile.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"
#include "textio/TextExchange.h"

using namespace dbtest;
namespace fs = std::filesystem;

namespace {

const char* const kSaveError = "There was an error in saving the file. This may be caused by an "
                               "invalid filename or a full or write protected disk.";

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

bool IsLink(const std::string& path) {
    return fs::is_symlink(fs::symlink_status(path));
}

// Every case with the unnamed temporary files of Linux and with the named
// ones used elsewhere.
// A process that dies while it writes target, leaving its temporary file.
void DieWhileWriting(const std::string& target) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // A named temporary file, as an unnamed one has between taking
        // its temporary name and the target's.
        TAtomicFile::SetUnnamedTempFilesForTesting(false);
        TAtomicFile out(target);
        if (out.Open())
            out.Write("half", 4);
        _exit(0); // no destructor removes it
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
}

bool WriteWholeFileForTest(const std::string& path, std::string_view bytes) {
    std::string error;
    return WriteWholeFile(path, bytes, error);
}

class FileWriterTest : public ::testing::TestWithParam<bool> {
protected:
    FileWriterTest() {
        TAtomicFile::SetUnnamedTempFilesForTesting(GetParam());
        Doc = MakeDoc(2, 3);
        Doc.SetDatabaseName("Written");
    }
    ~FileWriterTest() override { TAtomicFile::SetUnnamedTempFilesForTesting(true); }

    // Save under the document's own name: with the ".pd_" backup.
    bool Save(const std::string& path) {
        Doc.SetFileName(path);
        return SaveDatabase(Doc, Port, "");
    }
    std::string Read(const std::string& path) {
        TDocument read;
        TFakeUserPort port;
        TFakeMainHooks hooks;
        if (!OpenDatabase(read, port, hooks, path))
            return "refused: " + port.LastText();
        return read.DatabaseName();
    }

    TTempDir Dir;
    TDocument Doc;
    TFakeUserPort Port;
};

INSTANTIATE_TEST_SUITE_P(TempFiles, FileWriterTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// A name that is a link, or a chain of links, writes the file at the end of
// the chain; the links stay links and the backup lies beside that file.
TEST_P(FileWriterTest, LinksAreFollowedToTheFileTheyEndAt) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Chain; // each link points at the next; the last at the file
        bool Absolute;
    };
    const TCase cases[] = {
        {"one relative link", {"a.pdb"}, false},
        {"a chain across folders", {"a.pdb", "sub/b.pdb", "c"}, false},
        {"absolute links", {"a.pdb", "sub/b"}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        fs::create_directories(dir.Path() / "sub" / "real");
        const std::string file = dir.File("sub/real/data.pdb");
        Doc.SetDatabaseName("Old");
        ASSERT_TRUE(Save(file));
        for (std::size_t i = 0; i < c.Chain.size(); ++i) {
            const fs::path link = dir.Path() / c.Chain[i];
            const fs::path next =
                i + 1 < c.Chain.size() ? dir.Path() / c.Chain[i + 1] : fs::path(file);
            fs::create_symlink(c.Absolute ? next : fs::relative(next, link.parent_path()), link);
        }
        Doc.SetDatabaseName("New");
        ASSERT_TRUE(Save(dir.File(c.Chain[0]))) << Port.LastText();
        for (const std::string& link : c.Chain)
            EXPECT_TRUE(IsLink(dir.File(link))) << link;
        EXPECT_EQ(Read(file), "New");
        EXPECT_EQ(Read(dir.File("sub/real/data.pd_")), "Old");
        EXPECT_EQ(Names(dir.Path() / "sub" / "real"),
                  (std::set<std::string>{"data.pdb", "data.pd_"}));
        EXPECT_FALSE(fs::exists(dir.File("a.pd_")));
    }
}

TEST_P(FileWriterTest, LinkToAMissingFileCreatesItAndALoopFails) {
    fs::create_symlink("made.pdb", Dir.File("dangling.pdb"));
    ASSERT_TRUE(Save(Dir.File("dangling.pdb")));
    EXPECT_TRUE(IsLink(Dir.File("dangling.pdb")));
    EXPECT_EQ(Read(Dir.File("made.pdb")), "Written");

    fs::create_symlink("loop2.pdb", Dir.File("loop1.pdb"));
    fs::create_symlink("loop1.pdb", Dir.File("loop2.pdb"));
    EXPECT_FALSE(Save(Dir.File("loop1.pdb")));
    EXPECT_EQ(Port.LastText(), kSaveError);
    EXPECT_TRUE(IsLink(Dir.File("loop1.pdb")));
}

// A name as long as the file system takes: the temporary files and the
// backup must fit as well.
TEST_P(FileWriterTest, LongestNamesAreSavedExportedAndBackedUp) {
    std::string cjk;
    for (int i = 0; i < 80; ++i)
        cjk += "\xe6\x96\x87"; // 80 characters of three bytes
    const struct { std::string Stem; } cases[] = {{cjk}, {std::string(251, 'n')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stem.size());
        const std::string pdb = Dir.File(c.Stem + ".pdb");
        Doc.SetDatabaseName("First");
        ASSERT_TRUE(Save(pdb)) << Port.LastText();
        Doc.SetDatabaseName("Second");
        ASSERT_TRUE(Save(pdb)) << Port.LastText();
        EXPECT_EQ(Read(pdb), "Second");
        EXPECT_EQ(Read(Dir.File(c.Stem + ".pd_")), "First");

        const std::string csv = Dir.File(c.Stem + ".csv");
        ASSERT_TRUE(ExportTextFile(Doc, Port, csv, 1));
        ASSERT_TRUE(ExportTextFile(Doc, Port, csv, 1));
        EXPECT_TRUE(fs::exists(Dir.File(c.Stem + ".CS_")));
    }
    EXPECT_EQ(Port.Boxes.size(), 0u);
    for (const std::string& name : Names(Dir.Path()))
        EXPECT_NE(name[0], '.') << "a temporary file stayed";
}

TEST_P(FileWriterTest, ReplacedFileKeepsItsModeAndItsOwnerAsRoot) {
    const std::string path = Dir.File("owned.pdb");
    ASSERT_TRUE(Save(path));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
    }
    ASSERT_TRUE(Save(path));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (!root)
        GTEST_SKIP() << "the owner part needs root: only root may give a file away";
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
}

// A process that dies while it writes leaves its temporary file; the next
// write of the same target removes it, and only that target's.
TEST_P(FileWriterTest, TemporaryFileOfAKilledWriteGoesWithTheNextWrite) {
    const std::string path = Dir.File("target.pdb");
    const std::string other = Dir.File("other.pdb");
    ASSERT_TRUE(Save(path));
    DieWhileWriting(path);
    DieWhileWriting(other);
    auto hidden = [&] {
        int n = 0;
        for (const std::string& name : Names(Dir.Path()))
            n += name[0] == '.';
        return n;
    };
    ASSERT_EQ(hidden(), 2) << "the children left no temporary files to clean up";
    ASSERT_TRUE(Save(path));
    EXPECT_EQ(hidden(), 1) << "the next save of the target leaves only the other target's";
    ASSERT_TRUE(Save(other));
    EXPECT_EQ(hidden(), 0);
}

// Writers racing onto one target, each with a backup: every write, whatever
// the others do, removes every temporary file it made. Two that back up the
// same file at once give the backup the same file twice, which rename does
// by doing nothing; and one write's clean-up must not take another's file
// in the making for a leftover.
TEST_P(FileWriterTest, ConcurrentWritersLeaveNoTemporaryFiles) {
    const std::string path = Dir.File("shared.csv");
    ASSERT_TRUE(WriteWholeFileForTest(path, "first"));
    // Writers that start together, round after round, as runs of a script.
    constexpr int kWriters = 4, kRounds = 60;
    int leftRounds = 0, failed = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<pid_t> children;
        for (int w = 0; w < kWriters; ++w) {
            const pid_t child = fork();
            ASSERT_NE(child, -1);
            if (child == 0) {
                TAtomicFile out(path);
                out.KeepBackup(".bak");
                const std::string bytes = "writer " + std::to_string(w);
                _exit(out.Open() && out.Write(bytes.data(), bytes.size()) && out.Finish() &&
                              out.Replace()
                          ? 0
                          : 1);
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        bool left = false;
        for (const std::string& name : Names(Dir.Path()))
            if (name[0] == '.') {
                left = true;
                fs::remove(Dir.File(name));
            }
        leftRounds += left;
    }
    EXPECT_EQ(leftRounds, 0) << "rounds of " << kWriters << " writers (of " << kRounds
                             << ") that left a temporary file";
    EXPECT_EQ(failed, 0) << "writes that failed";
    EXPECT_EQ(ReadFileBytes(path).rfind("writer ", 0), 0u);
    EXPECT_EQ(ReadFileBytes(Dir.File("shared.bak")).rfind("writer ", 0), 0u);
}

// The clean-up of a killed write's temporary file takes only the writing
// user's files: in a shared or sticky folder, a file of another user that
// bears such a name is theirs. (Needs root, to give a file away.)
TEST_P(FileWriterTest, LeftTemporaryFilesOfAnotherUserStay) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: only root may make a file another user's";
    const std::string path = Dir.File("target.pdb");
    ASSERT_TRUE(Save(path));
    DieWhileWriting(path);
    std::string left;
    for (const std::string& name : Names(Dir.Path()))
        if (name[0] == '.')
            left = Dir.File(name);
    ASSERT_FALSE(left.empty());
    ASSERT_EQ(chown(left.c_str(), 4321, 4321), 0);
    ASSERT_EQ(chmod(Dir.Path().c_str(), 01777), 0);
    ASSERT_TRUE(Save(path));
    EXPECT_TRUE(fs::exists(left)) << "another user's file was removed";
    ASSERT_EQ(chown(left.c_str(), 0, 0), 0);
    ASSERT_TRUE(Save(path));
    EXPECT_FALSE(fs::exists(left)) << "the user's own leftover stayed";
}

// The writer into a folder held open cleans up as the path writer does: a
// killed write's temporary file goes, one a running write holds (locked)
// stays, and a name that is taken is left alone when it may not be replaced.
TEST(FileWriterIntoFolder, CleansUpAndKeepsTakenNames) {
    TTempDir dir;
    const std::string path = dir.File("copy.dat");
    // The first leftover is held before the second write starts, which
    // would remove it.
    DieWhileWriting(path);
    ASSERT_EQ(Names(dir.Path()).size(), 1u) << "the child left no temporary file to clean up";
    const std::string heldName = dir.File(*Names(dir.Path()).begin());
    const int held = ::open(heldName.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    DieWhileWriting(path);
    std::string leftover;
    for (const std::string& name : Names(dir.Path()))
        if (dir.File(name) != heldName)
            leftover = dir.File(name);
    ASSERT_FALSE(leftover.empty()) << "the second child left no temporary file";

    const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    std::string error;
    int e = 0;
    EXPECT_TRUE(WriteWholeFileAt(folder, "copy.dat", "first", false, error, &e)) << error;
    EXPECT_TRUE(fs::exists(heldName)) << "a held temporary file was removed";
    EXPECT_FALSE(fs::exists(leftover)) << "the leftover stayed";
    ::close(held);

    EXPECT_FALSE(WriteWholeFileAt(folder, "copy.dat", "second", false, error, &e));
    EXPECT_EQ(e, EEXIST);
    EXPECT_TRUE(WriteWholeFileAt(folder, "copy.dat", "third", true, error, &e)) << error;
    ::close(folder);
    EXPECT_EQ(ReadFileBytes(path), "third");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"copy.dat"})
        << "the write after the lock went left a temporary file";
}

// Files that are no regular files are written into, never replaced, and
// get no backup. A failing device shows its failure as a full disk does.
TEST_P(FileWriterTest, SpecialFilesAreWrittenIntoAndKept) {
    // A named pipe, read by another thread.
    const std::string fifo = Dir.File("pipe.pdb");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = ReadFileBytes(fifo); });
    const bool saved = Save(fifo);
    reader.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(got, BuildDatabaseFile(Doc.Table, Doc.DatabaseName(),
                                     DateToHeaderCount(Doc.DatabaseDate())));

    // A socket cannot be opened: the save fails and the socket stays.
    const std::string sock = Dir.File("sock.pdb");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_FALSE(Save(sock));
    EXPECT_EQ(Port.LastText(), kSaveError);
    close(fd);

    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_socket(sock));
    EXPECT_EQ(Names(Dir.Path()), (std::set<std::string>{"pipe.pdb", "sock.pdb"}));
}

// Devices of our own, named directly and through links (a replaced device
// would show as the link turned into a regular file).
TEST_P(FileWriterTest, DeviceNodesStayDevices) {
    const fs::path dev = Dir.Path() / "dev";
    fs::create_directory(dev);
    const std::string null = (dev / "null.pdb").string();
    const std::string full = (dev / "full.pdb").string();
    std::string why;
    if (!MakeDeviceNode(null, TDevice::Null, why) || !MakeDeviceNode(full, TDevice::Full, why))
        GTEST_SKIP() << why;
    fs::create_symlink(null, Dir.File("null.csv"));
    fs::create_symlink(full, Dir.File("full.csv"));

    EXPECT_TRUE(Save(null));
    EXPECT_FALSE(Save(full));
    EXPECT_EQ(Port.LastText(), kSaveError);
    EXPECT_TRUE(ExportTextFile(Doc, Port, Dir.File("null.csv"), 1));
    Port.Boxes.clear();
    EXPECT_FALSE(ExportTextFile(Doc, Port, Dir.File("full.csv"), 1));
    EXPECT_EQ(Port.Boxes.size(), 1u);

    for (const char* name : {"null.csv", "full.csv"})
        EXPECT_TRUE(IsLink(Dir.File(name))) << name;
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_TRUE(fs::is_character_file(full));
    EXPECT_EQ(Names(dev), (std::set<std::string>{"null.pdb", "full.pdb"}));
    EXPECT_EQ(Names(Dir.Path()), (std::set<std::string>{"dev", "null.csv", "full.csv"}));
}

} // namespace

namespace {

// The reader reads to the end, whatever size the system gives (files of
// /proc say 0; only read here), and refuses what goes beyond the limit.
TEST(FileReader, ReadsToTheEndAndNoFurtherThanTheLimit) {
    TTempDir dir;
    const std::string ten = dir.File("ten");
    WriteFileBytes(ten, "0123456789");
    struct TCase {
        std::string Path;
        std::uint64_t Limit;
        bool Ok;
    };
    std::vector<TCase> cases = {
        {ten, 10, true},
        {ten, 9, false},
        {"/proc/self/status", 1 << 20, true},
        {dir.File("none"), 10, false},
    };
    std::string why;
    if (MakeDeviceNode(dir.File("zero"), TDevice::Zero, why))
        cases.push_back({dir.File("zero"), 1000, false});
    else
        std::cout << "endless device left out: " << why << "\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path + " up to " + std::to_string(c.Limit));
        std::string bytes, error;
        EXPECT_EQ(ReadWholeFile(c.Path, c.Limit, bytes, error), c.Ok) << error;
        if (c.Ok) {
            EXPECT_FALSE(bytes.empty());
            EXPECT_LE(bytes.size(), c.Limit);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    std::string bytes, error;
    ASSERT_TRUE(ReadWholeFile(ten, 10, bytes, error));
    EXPECT_EQ(bytes, "0123456789");
}

// What is read from a pipe (standard input, a named pipe) is held up to the
// limit: exactly the limit is taken, one byte more refused, also where the
// limit meets the end of a read.
class StreamLimit : public ::testing::Test {
protected:
    StreamLimit() { std::signal(SIGPIPE, SIG_IGN); }
    ~StreamLimit() override { std::signal(SIGPIPE, SIG_DFL); }

    // Opens the read end of a pipe through from, a writer giving size bytes.
    bool ReadPiped(const std::function<bool(int readEnd, TInputFile&)>& from, std::size_t size,
                   TInputFile& in, std::string& bytes) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const std::string sent = Bytes(size);
        std::thread writer([&] {
            std::size_t done = 0;
            while (done < sent.size()) {
                const ssize_t n = ::write(fds[1], sent.data() + done, sent.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fds[1]);
        });
        const bool ok = from(fds[0], in);
        ::close(fds[0]);
        writer.join();
        bytes.assign(static_cast<std::size_t>(in.Size()), '\0');
        if (ok && !bytes.empty()) {
            EXPECT_EQ(in.ReadAt(0, bytes.data(), bytes.size()),
                      static_cast<long long>(bytes.size()));
        }
        return ok;
    }
    static std::string Bytes(std::size_t size) {
        std::string s(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            s[i] = static_cast<char>('a' + i % 23);
        return s;
    }
    TTempDir Dir;
};

TEST_F(StreamLimit, ExactlyTheLimitIsTakenOneByteMoreRefused) {
    TInputFile::TOptions options;
    const std::string fifo = Dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* What;
        std::function<bool(int, TInputFile&)> Open;
    } sources[] = {
        {"standard input",
         [&](int readEnd, TInputFile& in) {
             const int saved = ::dup(STDIN_FILENO);
             ::dup2(readEnd, STDIN_FILENO);
             const bool ok = in.Open(std::string(kStandardStream), options);
             ::dup2(saved, STDIN_FILENO);
             ::close(saved);
             return ok;
         }},
        {"a named pipe",
         [&](int readEnd, TInputFile& in) {
             // The named pipe's writer copies from the pipe.
             std::thread relay([&] {
                 const int out = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                 char buf[4096];
                 ssize_t n;
                 while ((n = ::read(readEnd, buf, sizeof buf)) > 0)
                     if (::write(out, buf, static_cast<std::size_t>(n)) != n)
                         break;
                 ::close(out);
             });
             const bool ok = in.Open(fifo, options);
             relay.join();
             return ok;
         }},
    };
    // 64 KiB is what one read takes at most.
    for (const std::uint64_t limit : {std::uint64_t{1000}, std::uint64_t{64} << 10,
                                      (std::uint64_t{64} << 10) + 1, std::uint64_t{200000}})
        for (const auto& source : sources)
            for (const std::uint64_t size : {limit - 1, limit, limit + 1}) {
                SCOPED_TRACE(std::string(source.What) + ", " + std::to_string(size) +
                             " bytes, limit " + std::to_string(limit));
                options.StreamLimit = limit;
                TInputFile in;
                std::string bytes;
                const bool ok = ReadPiped(source.Open, size, in, bytes);
                EXPECT_EQ(ok, size <= limit) << in.ErrorText();
                EXPECT_EQ(in.TooLarge(), size > limit);
                if (ok) {
                    EXPECT_EQ(bytes, Bytes(size));
                }
            }
}

// A named pipe is opened without waiting for its writer, then waited for a
// while: a writer that comes in time is read, none at all is said, and a
// pipe refused for what it is is never waited for.
TEST(FileReader, NamedPipeWaitsForItsWriterOnlyAWhile) {
    TTempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* What;
        int WriterAfterMs; // -1: no writer
        bool RegularOnly;
        bool Opens;
        const char* Error;
    } cases[] = {
        {"a writer within the time", 100, false, true, ""},
        {"no writer", -1, false, false, "no program writes into the named pipe (waited 0.6 s)"},
        {"refused as no regular file", -1, true, false, "Invalid argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::thread writer([&] {
            if (c.WriterAfterMs < 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.WriterAfterMs));
            const int out = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            EXPECT_EQ(::write(out, "late", 4), 4);
            ::close(out);
        });
        TInputFile::TOptions options;
        options.PipeWaitMs = 600;
        options.RegularOnly = c.RegularOnly;
        TInputFile in;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(in.Open(fifo, options), c.Opens);
        const auto took = std::chrono::steady_clock::now() - start;
        writer.join();
        EXPECT_EQ(in.ErrorText(), c.Error);
        EXPECT_LT(took, std::chrono::seconds(5));
        if (c.Opens) {
            char buf[8] = {};
            EXPECT_EQ(in.ReadAt(0, buf, sizeof buf), 4);
            EXPECT_EQ(std::string(buf), "late");
        }
    }
}

} // namespace
