/*
 * Gives a test a folder that lives as long as its object, and helpers for whole files.
 */
#pragma once

#include <filesystem>
#include <string>

// A fresh folder for one test, removed afterwards.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    // A copy's destructor would remove the folder while the first object still uses it.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return Path_; }
    // Only builds the path; nothing is created.
    std::string File(const std::string& name) const { return (Path_ / name).string(); }

private:
    std::filesystem::path Path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
