#pragma once

// Hand-made database files for the reader tests, assembled from parts so
// that a test can break any one of them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "TableSupport.h"
#include "document/Document.h"

namespace dbtest {

inline void Put16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v >> 8 & 0xFF));
    s.push_back(static_cast<char>(v & 0xFF));
}
inline void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v >> 16);
    Put16(s, v & 0xFFFF);
}

inline const std::string kMarker("\xFF\xFF\xFF\x01\xFF\x00", 6);

// A record of the common layout: marker, entries (index, text), 00 FF.
inline std::string Record(const std::vector<std::pair<int, std::string>>& entries) {
    std::string r = kMarker;
    for (const auto& [index, text] : entries) {
        r.push_back('\0');
        r.push_back(static_cast<char>(index));
        r += text;
    }
    r += std::string("\x00\xFF", 2);
    return r;
}

// Entries 0, 1, 2, ... with the given texts.
inline std::string Indexed(const std::vector<std::string>& texts) {
    std::vector<std::pair<int, std::string>> entries;
    for (std::size_t i = 0; i < texts.size(); ++i)
        entries.emplace_back(static_cast<int>(i), texts[i]);
    return Record(entries);
}

inline std::string Header(const std::string& name, unsigned numRecords, std::uint32_t modDate = 0,
                          const std::string& type = "Vlm1") {
    std::string h = name;
    h.resize(32, '\0');
    Put16(h, 8);
    Put16(h, 0);
    Put32(h, 0);
    Put32(h, modDate);
    Put32(h, 0);
    Put32(h, 0);
    Put32(h, 0);
    Put32(h, 0);
    h += type;
    h += "Vlm1";
    Put32(h, 0);
    Put32(h, 0);
    Put16(h, numRecords);
    return h;
}

struct TRec {
    int Category;
    std::string Bytes;
};

// Header, one entry per record, two zero bytes, then the records in order
// (no application-info block: the reader does not look at it).
struct TFileParts {
    static constexpr int kEndOfFile = -1;
    static constexpr int kFarBeyond = -2;
    struct TExtraEntry {
        int RecordIndex; // a record of Records, or kEndOfFile, or kFarBeyond
        int Category;
    };

    std::string Name = "Bad";
    std::uint32_t ModDate = 0;
    std::vector<TRec> Records;
    // More entries after those of the records.
    std::vector<TExtraEntry> ExtraEntries;
    int NumRecordsOverride = -1;

    std::string Build() const {
        const std::size_t count = Records.size() + ExtraEntries.size();
        const unsigned n = NumRecordsOverride >= 0 ? unsigned(NumRecordsOverride) : unsigned(count);
        std::string f = Header(Name, n, ModDate);
        std::vector<std::uint32_t> offsets;
        std::uint32_t at = static_cast<std::uint32_t>(78 + 8 * count + 2);
        for (const auto& r : Records) {
            offsets.push_back(at);
            at += static_cast<std::uint32_t>(r.Bytes.size());
        }
        auto entry = [&](std::uint32_t offset, int category) {
            Put32(f, offset);
            f.push_back(static_cast<char>(category));
            f.append(3, '\0');
        };
        for (std::size_t k = 0; k < Records.size(); ++k)
            entry(offsets[k], Records[k].Category);
        for (const auto& e : ExtraEntries)
            entry(e.RecordIndex == kEndOfFile   ? at
                  : e.RecordIndex == kFarBeyond ? 0xFFFFFFF0u
                                                : offsets[e.RecordIndex],
                  e.Category);
        f.append(2, '\0');
        for (const auto& r : Records)
            f += r.Bytes;
        return f;
    }
};

// A small valid file: fields Name and Age with widths 52 and 30, rows
// (Ann, 31) and (Bob, "").
inline TFileParts SmallFile() {
    TFileParts p;
    p.Records = {{1, Indexed({"Name", "Age"})},
                 {6, Indexed({"52", "30"})},
                 {2, Indexed({"Ann", "31"})},
                 {2, Indexed({"Bob"})}};
    return p;
}

// The record-list entries of a file: (offset, attribute byte).
inline std::vector<std::pair<std::uint32_t, int>> Entries(const std::string& file) {
    auto u = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
    const unsigned n = u(76) << 8 | u(77);
    std::vector<std::pair<std::uint32_t, int>> out;
    for (unsigned k = 0; k < n; ++k) {
        const std::size_t e = 78 + 8 * k;
        out.emplace_back(u(e) << 24 | u(e + 1) << 16 | u(e + 2) << 8 | u(e + 3), u(e + 4));
    }
    return out;
}

// The bytes of record k (0-based) of a file written by the editor, whose
// records lie in list order.
inline std::string RecordBytes(const std::string& file, std::size_t k) {
    const auto entries = Entries(file);
    const std::size_t end = k + 1 < entries.size() ? entries[k + 1].first : file.size();
    return file.substr(entries[k].first, end - entries[k].first);
}

// A table of f fields and n records, all cells "c<col>r<row>", names
// "F<col>", widths 60.
inline TDocument MakeDoc(int f, int n) {
    TDocument d = MakePlaceNamedDoc(f, n, [](int) { return 60; });
    d.SetDatabaseName("Test");
    return d;
}

using ::Shot;
using ::TTableShot;

} // namespace dbtest
