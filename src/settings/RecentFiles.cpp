/*
 * Keeps a fixed-size list of paths and stores entry i under KeyName(i), so entry 0 is File1.
 */
#include "settings/RecentFiles.h"

#include <algorithm>

namespace {
const char kSection[] = "Files";
std::string KeyName(int i) {
    return "File" + std::to_string(i + 1);
}
} // namespace

bool TRecentFiles::Add(const std::string& path) {
    if (std::find(Entries_.begin(), Entries_.end(), path) != Entries_.end())
        return false;
    // Moves from the back because the ranges overlap: entry 3 goes to 4 first, overwriting the
    // oldest, and 0 to 1 last.
    std::move_backward(Entries_.begin(), Entries_.end() - 1, Entries_.end());
    Entries_[0] = path;
    return true;
}

void TRecentFiles::Read(TProfile& profile) {
    for (int i = 0; i < Count; ++i)
        Entries_[static_cast<size_t>(i)] = profile.ReadString(kSection, KeyName(i));
}

bool TRecentFiles::Write(TProfile& profile) const {
    bool ok = true;
    for (int i = 0; i < Count; ++i)
        ok = profile.WriteString(kSection, KeyName(i), Entries_[static_cast<size_t>(i)]) && ok;
    return ok;
}
