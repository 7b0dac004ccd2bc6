#pragma once

#include <array>
#include <string>

#include "settings/Profile.h"

// The five most recently opened files, entry 0 the most recent; "" marks an
// entry not in use. Kept in the settings file, section Files, File1..File5.
class TRecentFiles {
public:
    static constexpr int Count = 5;

    const std::string& Entry(int i) const { return Entries_[static_cast<size_t>(i)]; }

    // Puts path in front and drops the last entry, unless an entry equals it
    // byte for byte (letter case counts): then nothing moves. True when the
    // list changed.
    bool Add(const std::string& path);

    void Read(TProfile& profile);
    // Writes all five keys, empty entries as "FileN=". False when any write
    // failed (the rest are still tried).
    bool Write(TProfile& profile) const;

private:
    std::array<std::string, Count> Entries_;
};
