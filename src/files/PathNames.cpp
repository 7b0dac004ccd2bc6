/*
 * Takes paths apart as plain text, without looking at the disk. NameStart finds where the file
 * name begins, and the folder, name and extension functions cut there.
 */
#include "files/PathNames.h"

#include "files/AnsiText.h"

namespace {
bool IsSeparator(char ch) {
#ifdef _WIN32
    return ch == '/' || ch == '\\' || ch == ':';
#else
    return ch == '/';
#endif
}

// Index of the first character of the file name part.
std::size_t NameStart(const std::string& path) {
    std::size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1]))
        --i;
    return i;
}
} // namespace

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
    const std::size_t start = NameStart(path);
    const std::size_t dot = path.rfind('.');
    // A dot before the name belongs to a folder: in "a.b/c" the dot is at 1 and the name starts at
    // 4, so ext is appended.
    if (dot == std::string::npos || dot < start)
        return path + ext;
    return path.substr(0, dot) + ext;
}

std::string FolderOf(const std::string& path) {
    std::size_t start = NameStart(path);
    if (start == 0)
        return std::string();
    std::size_t end = start - 1; // the separator
#ifdef _WIN32
    // "C:\x" has end 2 and gives "C:\"; "C:x" has end 1 and gives "C:".
    if (path[end] == ':' || (end == 2 && path[1] == ':'))
        return path.substr(0, start); // "C:" or "C:\": keep the drive form
#endif
    if (end == 0)
        return path.substr(0, 1);
    return path.substr(0, end);
}

std::string FileNameOf(const std::string& path) {
    return path.substr(NameStart(path));
}

std::filesystem::path ToFsPath(const std::string& path) {
#ifdef _WIN32
    return std::filesystem::path(PathToQString(path).toStdWString());
#else
    return std::filesystem::path(path);
#endif
}

std::string LowerExtension(const std::string& path) {
    const std::string name = FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    // Just A to Z change, whatever the locale; other bytes stay as they are.
    for (char& ch : ext)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return ext;
}
