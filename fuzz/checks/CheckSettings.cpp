/*
 * Reads arbitrary bytes as ini text and checks that the answers survive writing out, setting one
 * value and reading again. Four leading bytes steer the run, then come the names and the value to
 * set, and the rest is the settings text. A copy of the parsed text from before the change is what
 * later steps compare with, asking Get about the names gathered at the start. Some inputs go on
 * through a real file and the recent-file list. The first difference found ends the check with its
 * message.
 */
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CheckSupport.h"
#include "ReaderChecks.h"
#include "settings/IniText.h"
#include "settings/Profile.h"
#include "settings/RecentFiles.h"

namespace {
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// The casts matter: tolower is undefined for a negative char other than EOF, and fuzzed names hold
// bytes above 127.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Picks out the names that writing the recent-file list may change, File1 up to the list's Count.
bool IsRecentFileKey(const std::pair<std::string, std::string>& name) {
    for (int i = 1; i <= TRecentFiles::Count; ++i)
        if (SameName(name.first, "Files") && SameName(name.second, "File" + std::to_string(i)))
            return true;
    return false;
}

// Every section and key name that the lines could be read to hold, as
// pairs to ask Get about: a rough reading is enough, since Get answers.
std::set<std::pair<std::string, std::string>> Names(const TIniText& ini) {
    std::set<std::pair<std::string, std::string>> names;
    std::string section;
    for (const std::string& line : ini.Lines()) {
        const std::string t = Trimmed(line);
        if (!t.empty() && t.front() == '[') {
            // For "[Files] x" the bracket is at 6, so 5 characters from position 1 give "Files".
            // Without a closing bracket the rest of the line is the name.
            section = Trimmed(t.substr(1, t.find(']') == std::string::npos ? std::string::npos
                                                                           : t.find(']') - 1));
            continue;
        }
        // Only the first equals sign splits, so "a=b=c" gives the key "a". A key above the first
        // header goes under the empty section name.
        if (const std::size_t eq = t.find('='); eq != std::string::npos)
            names.insert({section, Trimmed(t.substr(0, eq))});
    }
    return names;
}

// "" when Get answers the same in both for every name but skip.
std::string SameAnswers(const TIniText& a, const TIniText& b,
                        const std::set<std::pair<std::string, std::string>>& names,
                        const std::pair<std::string, std::string>& skip, const std::string& what) {
    for (const auto& [section, key] : names) {
        // The skipped name is matched without regard to case, since a key spelled "file1" may be
        // the very setting that was changed as "File1".
        if (SameName(section, skip.first) && SameName(key, skip.second))
            continue;
        const auto x = a.Get(section, key), y = b.Get(section, key);
        if (x != y)
            return Mismatch(what + ": [" + section + "] " + key, y.value_or("<none>"),
                            x.value_or("<none>"));
    }
    return {};
}

// Cuts up to n bytes off the front and moves the caller's pointer and size past them. A short
// input gives a shorter string, so lengths need no check beforehand.
std::string Take(const unsigned char*& data, std::size_t& size, std::size_t n) {
    n = std::min(n, size);
    std::string s(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return s;
}
} // namespace

std::string CheckSettingsBytes(const unsigned char* data, std::size_t size) {
    if (size < 4)
        return {};
    // The value to set: in section Files as the recent-file list does, or
    // anywhere.
    const unsigned mode = data[0];
    const std::size_t sectionLength = data[1] % 8, keyLength = data[2] % 8,
                      valueLength = data[3] % 24;
    data += 4;
    size -= 4;
    // With bit 7 set the remainder picks the entry: mode 0x83 is 131, 131 % 5 is 1, so the key is
    // "File2". Bytes 1 and 2 then go unused.
    std::string section = "Files", key = "File" + std::to_string(1 + mode % 5);
    if (!(mode & 0x80)) {
        section = Take(data, size, sectionLength);
        key = Take(data, size, keyLength);
    }
    const std::string value = Take(data, size, valueLength);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    TIniText ini = TIniText::Parse(bytes);
    const auto names = Names(ini);
    const TIniText again = TIniText::Parse(ini.Serialize());
    if (again.Lines() != ini.Lines())
        return "the lines written out read differently";

    // Kept for the rest of the check, as the names are compared with it both after Set and after
    // the recent files are written.
    const TIniText before = ini;
    if (!ini.Set(section, key, value)) {
        if (ini.Lines() != before.Lines())
            return "a refused value changed the lines";
    } else {
        const TIniText written = TIniText::Parse(ini.Serialize());
        // Looks at the changed object and at its written form, so a value that is right in memory
        // but lost in writing is caught too.
        for (const TIniText* t : {static_cast<const TIniText*>(&ini), &written})
            if (t->Get(section, key) != value)
                return Mismatch("the value set, [" + section + "] " + key + ", reads back as",
                                t->Get(section, key).value_or("<none>"), value);
        if (std::string fault =
                SameAnswers(before, written, names, {section, key}, "another value after the set");
            !fault.empty())
            return fault;
    }

    // The recent-file list through the settings file, for a quarter of the
    // inputs (bits 5 and 6 of byte 0): files cost time.
    if ((mode & 0x60) != 0x60)
        return {};
    const std::string path = ScratchFile("Velmo_PC.ini");
    WriteBytes(path, bytes.data(), bytes.size());
    const auto profile = MakeIniFileProfile(path);
    TRecentFiles recent;
    recent.Read(*profile);
    for (int i = 0; i < TRecentFiles::Count; ++i) {
        // The list counts from 0 and the keys from 1. An entry that is missing from the file must
        // read as an empty string.
        const std::string expected =
            before.Get("Files", "File" + std::to_string(i + 1)).value_or(std::string());
        if (recent.Entry(i) != expected)
            return Mismatch("recent file " + std::to_string(i + 1), recent.Entry(i), expected);
    }
    // This copy is never handed to Write, so the comparison below does not depend on what Write
    // does to the list.
    TRecentFiles expected = recent;
    expected.Add("/home/ann/new one.pdb");
    recent.Add("/home/ann/new one.pdb");
    if (!recent.Write(*profile))
        return "the recent files could not be written";
    TRecentFiles back;
    back.Read(*profile);
    for (int i = 0; i < TRecentFiles::Count; ++i)
        if (back.Entry(i) != expected.Entry(i))
            return Mismatch("recent file " + std::to_string(i + 1) + " written and read again",
                            back.Entry(i), expected.Entry(i));
    // Goes to the file itself rather than through the profile, so the change must have reached the
    // disk by now.
    const TIniText rewritten = TIniText::Parse(ReadBytes(path));
    for (const auto& name : names)
        if (!IsRecentFileKey(name) &&
            before.Get(name.first, name.second) != rewritten.Get(name.first, name.second))
            return "writing the recent files changed [" + name.first + "] " + name.second;
    return {};
}
