#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class QFile;

// Replaces a file in one step: the new contents go to a temporary file in
// the target's folder, which is moved over the target only once it is
// complete. Whoever looks at the target's name, at any moment, finds either
// the complete old file or the complete new one. The temporary file is
// removed again unless Replace succeeded.
class TAtomicFile {
public:
    explicit TAtomicFile(std::string path);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Creates the temporary file.
    bool Open();
    bool Write(const char* data, std::size_t size);
    // Writes over bytes already written, at offset at.
    bool WriteAt(std::uint64_t at, const char* data, std::size_t size);
    // Closes the temporary file; true when every byte reached it.
    bool Finish();
    // Moves the finished temporary file to the target's name.
    bool Replace();

    // Off: always use a named temporary file (the way taken where the system
    // offers no unnamed one). For tests.
    static void SetUnnamedTempFilesForTesting(bool allowed);

private:
    void Discard();

    bool OpenUnnamed();
    bool OpenNamed();

    std::string Path_;
    std::string TempPath_;        // the temporary file's name, once it has one
    int Fd_ = -1;                 // an unnamed temporary file, open
    std::unique_ptr<QFile> File_; // a named temporary file, open
    bool Failed_ = false;
};

// Makes backup a complete copy of the file now at path (a second name for
// it where the file system allows), replacing an earlier backup in one step:
// whoever looks at backup, at any moment, finds the earlier backup or the new
// one, never neither. Without a file at path, an earlier backup is removed.
// Failures cost only the backup.
void ReplaceBackup(const std::string& path, const std::string& backup);
