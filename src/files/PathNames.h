#pragma once

#include <filesystem>
#include <string>

// Path helpers for the file commands. Paths are std::string in the
// platform's own encoding; the separators are '/' (and '\\' and ':' on
// Windows).

// The separator that joins a folder and a name on this platform.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// path with its extension (from the last dot of the file name on) replaced
// by ext, e.g. ReplaceExtension("d/x.csv", ".pdb") == "d/x.pdb"; a name
// without a dot gets ext appended.
std::string ReplaceExtension(const std::string& path, const std::string& ext);

// The folder part of path, without the trailing separator ("" for a bare
// name; "/" for a file in the root folder).
std::string FolderOf(const std::string& path);

// The file name part of path.
std::string FileNameOf(const std::string& path);

// The extension of path's file name from its last dot on, in lower case
// ("" for a name without a dot).
std::string LowerExtension(const std::string& path);

// path for std::filesystem.
std::filesystem::path ToFsPath(const std::string& path);
