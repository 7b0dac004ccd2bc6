#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Paths are the system's own bytes (a Linux name need not be UTF-8); they
// reach the system unconverted.

// The name that stands for standard input (to the reader) or standard
// output (to the writer), where a command allows it.
inline constexpr std::string_view kStandardStream = "-";

// Writes every file of the program. A regular file (or none yet) is replaced
// in one step: the new contents go to a temporary file in the target's
// folder, which takes the target's name only once it is complete and on the
// disk, so whoever looks at the name finds either the complete old file or
// the complete new one. The path is walked one folder at a time, and a
// symbolic link on it is followed only where the system's rule for sticky
// shared folders (such as /tmp) would follow it: there, only a link of the
// user's own or of the folder's owner. The file at the end of the links is
// replaced; the links stay. Another user's named pipe, device or file in
// such a folder is refused too. A file of the user's own keeps its group
// and permissions; another user's gets those a new file gets, never wider
// than its own (and, written by an administrator, stays that user's). A
// read-only file is refused unless allowed. A device or named pipe is
// written into instead, and never replaced; its open never waits long for
// the other end. A temporary file that a killed process left for the same
// target is removed by the next write.
class TAtomicFile {
public:
    explicit TAtomicFile(std::string path);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // The version being replaced becomes the backup beside the target, the
    // target's name with this extension (e.g. ".pd_"). Not for a file that
    // is written into.
    void KeepBackup(std::string extension) { BackupExt_ = std::move(extension); }

    // A read-only file at the target is replaced too.
    void AllowReadOnly() { AllowReadOnly_ = true; }

    // Finds the target and creates the temporary file. False with
    // Refusal() set where the target is refused for what it is.
    bool Open();
    bool Write(const char* data, std::size_t size);
    // Writes over bytes already written, at offset at.
    bool WriteAt(std::uint64_t at, const char* data, std::size_t size);
    // Brings every byte to the disk (or, for a file written into, writes
    // it); true when all of it got there.
    bool Finish();
    // Makes the backup and moves the finished temporary file to the
    // target's name.
    bool Replace();

    // The system's words for the first failure; empty while there is none.
    const std::string& ErrorText() const { return Error_; }
    // The file that is written: the path with its links followed.
    const std::string& Target() const { return Target_; }
    // A device, pipe or standard output, written into.
    bool WritesInto() const { return Into_; }
    // Why Open refused the target, in words that follow its path, e.g. "a
    // link of another user in a shared folder; not followed"; empty when
    // it did not.
    const std::string& Refusal() const { return Refusal_; }
    // Open refused the target only because it is read-only.
    bool RefusedReadOnly() const { return ReadOnly_; }
    // After Replace: why the former file could not be kept as the backup
    // (the write went on without it); empty when it was kept or there was
    // none.
    const std::string& BackupLost() const { return BackupLost_; }
    // The backup's file name, beside the target.
    const std::string& BackupName() const { return BackupName_; }

    // Off: always use a named temporary file (the way taken where the system
    // offers no unnamed one). For tests.
    static void SetUnnamedTempFilesForTesting(bool allowed);
    // Off: nothing waits for the disk. For measuring what that costs.
    static void SetSyncForTesting(bool on);
    // How long the open of a named pipe waits for a reader (10 s unless
    // set). For tests.
    static void SetPipeWaitForTesting(int milliseconds);

private:
    enum class TWalk { Found, ThroughProc, Refused, Failed };

    bool Fail();
    bool Fail(int error);
    bool Refuse(std::string why);
    void Discard();
    TWalk Walk();
    bool OpenInto(const struct stat& st);
    bool OpenUnnamed();
    bool OpenNamed();
    void TakeOverOwner();
    void MakeBackup();
    bool MakeBackupFrom(int held, const struct stat& former);
    bool LoseBackup(std::string why);

    std::string Path_;
    std::string Target_;
    std::string Folder_;
    std::string BackupExt_;
    std::string TempPath_; // the temporary file's name, once it has one
    std::string Held_;     // what goes into a file written into
    std::string Error_;
    std::string Refusal_;
    std::string Name_; // the target's name inside its folder
    std::string BackupName_;
    std::string BackupLost_;
    int Fd_ = -1;
    int FolderFd_ = -1; // the target's folder, as the walk found it
    // The file being replaced, as it was when the target was found.
    bool HasFormer_ = false;
    unsigned FormerUid_ = 0, FormerGid_ = 0, FormerMode_ = 0;
    bool Into_ = false;
    bool AllowReadOnly_ = false;
    bool ReadOnly_ = false;
    bool Unnamed_ = false;
    bool Failed_ = false;
};

// Writes bytes as the whole of the file at path; false with the system's
// words in error.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

#ifndef _WIN32
// Gives the file from the name to, both in the folder open as the descriptor
// folder, only where to is free: false (EEXIST) where a file or link has it.
bool RenameNoReplaceAt(int folder, const std::string& from, const std::string& to);
#endif

#ifndef _WIN32
// Writes bytes as the whole of the file name inside the folder open as the
// descriptor folder, for folders that belong to the user alone: a new file of
// mode 0600, created where no file or link of that name was and never through
// a link, takes the name once it is complete and on the disk. replace false:
// a name already taken is left as it is, and the write fails with EEXIST.
bool WriteWholeFileAt(int folder, const std::string& name, std::string_view bytes, bool replace,
                      std::string& error, int* errorNumber = nullptr);
#endif
