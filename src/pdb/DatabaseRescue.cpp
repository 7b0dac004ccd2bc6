/*
 * Makes one forward pass over the record list of a damaged database and builds a table from what
 * can still be read. RescueDatabase checks the header, then takes the entries in turn: ReadEntries
 * reads field names and widths, ReadRecord the data records, and a data record that is refused
 * goes into Lost with its number and reason. The table is filled only after the pass, because the
 * number of fields may depend on all the records. RescueReport puts the result into words, and
 * RescueDatabaseFile loads a file into memory and runs the same pass on it.
 */
#include "pdb/DatabaseRescue.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "files/InputFile.h"
#include "pdb/LayoutBytes.h"

namespace {
using namespace layoutbytes;

// The entries of a labels or lengths record as far as they follow the
// layout; why they end early, or "" when the record is whole.
std::string ReadEntries(TByteSource& src, std::uint64_t o, int maxEntries, std::size_t maxText,
                        std::vector<std::string>& texts) {
    // Texts read before a fault stay in texts; RescueDatabase uses them and notes why the rest is
    // missing.
    texts.clear();
    if (o >= src.Size())
        return "the record starts beyond the end of the file";
    if (!HasMarker(src, o))
        return "the record has no marker";
    std::uint64_t q = o + 6;
    for (int i = 0;; ++i) {
        TByteSpan s;
        if (!ReadExactly(src, q, 2, s))
            return "the file ends inside the record";
        const int word = s.Data[0] << 8 | s.Data[1];
        q += 2;
        // The end mark is tested before the number and the limit, so a record with exactly
        // maxEntries entries still counts as whole.
        if (word == 0x00FF)
            return std::string();
        if (word != i)
            return "the record's entries are out of order";
        if (i == maxEntries)
            return "the record has more than " + std::to_string(maxEntries) + " entries";
        std::string text;
        for (;;) {
            // A text may span several pieces of up to 256 bytes: without a zero byte the whole
            // piece is added and the next one read.
            if (!src.Read(q, 256, s) || s.Size == 0)
                return "the file ends inside the record";
            const void* zero = std::memchr(s.Data, 0, s.Size);
            const std::size_t len =
                zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - s.Data)
                     : s.Size;
            text.append(reinterpret_cast<const char*>(s.Data), len);
            // The zero byte is not stepped over, since it is also the high byte of the next
            // number. The bytes 00 00 'A' 00 01 'B' 00 FF give "A" and "B": after 'A' the next
            // word is 00 01, after 'B' it is 00 FF, the end.
            q += len;
            if (text.size() > maxText)
                return "an entry is longer than " + std::to_string(maxText) + " bytes";
            if (zero)
                break;
        }
        texts.push_back(std::move(text));
    }
}

// A data record at o read whole: its texts and where it ends; or why not.
std::string ReadRecord(TByteSource& src, std::uint64_t o, std::vector<std::string>& texts,
                       std::uint64_t& end) {
    texts.clear();
    if (o >= src.Size())
        return "starts beyond the end of the file";
    if (o + sizeof kRecordMarker + 2 > src.Size())
        return "data ends inside the record";
    if (!HasMarker(src, o))
        return "no record marker";
    TByteSpan s;
    // One read is enough, as a record that does not end within the buffer is refused. Near the end
    // of the file the span may be shorter, so the loop tests against s.Size.
    if (!src.Read(o + 7, kRecordBufferSize, s))
        return "the system could not read the record";
    std::size_t p = 0;
    for (;;) {
        if (p >= s.Size)
            return "data ends inside the record";
        if (p >= kRecordBufferSize - 1)
            return "longer than a record can be";
        if (s.Data[p] == 0xFF)
            break;
        const void* zero = std::memchr(s.Data + p + 1, 0, s.Size - p - 1);
        if (!zero)
            return "data ends inside the record";
        const std::size_t len =
            static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - (s.Data + p + 1));
        texts.emplace_back(reinterpret_cast<const char*>(s.Data + p + 1), len);
        // Steps over the byte before the text, the text and its zero. For 00 'A' 'B' 00 FF, len is
        // 2 and p goes from 0 to 4, where 0xFF ends the record; end is then o + 12, one past that
        // byte.
        p += len + 2;
    }
    end = o + 7 + p + 1;
    return std::string();
}

// "7", "7 and 19", "7, 19 and 23"; runs of three or more as "7 to 40".
std::string NumberList(const std::vector<int>& numbers) {
    // Expects ascending numbers. For 7, 8, 9, 19 the first run reaches j = 2 and gives "7 to 9",
    // then 19 stands alone: "7 to 9 and 19". Two neighbours are no run and give "7 and 8".
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        if (j - i >= 2) {
            parts.push_back(std::to_string(numbers[i]) + " to " + std::to_string(numbers[j]));
            i = j + 1;
        } else {
            parts.push_back(std::to_string(numbers[i]));
            ++i;
        }
    }
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0)
            out += k + 1 == parts.size() ? " and " : ", ";
        out += parts[k];
    }
    return out;
}

bool Several(const std::vector<int>& numbers) {
    return numbers.size() > 1;
}

} // namespace

TRescue RescueDatabase(TByteSource& src) {
    TRescue rescue;
    TByteSpan head;
    // A file too short for the header, or with another header, returns with IsDatabase false and
    // nothing else set.
    if (!ReadExactly(src, 0, kHeaderSize, head))
        return rescue;
    const TDatabaseInfo info = DecodeHeader(head.Data);
    if (!IsVelmoHeader(info))
        return rescue;
    rescue.IsDatabase = true;
    rescue.Doc.SetDatabaseName(HeaderName(info));
    rescue.Doc.SetDatabaseDate(HeaderCountToDate(info.ModificationDate));

    std::vector<std::string> names;
    bool namesFound = false;
    std::vector<int> widths; // stored, by field; what the file gives
    struct TTaken {
        std::uint64_t End;
        int Record;
    };
    // The ranges kept here never overlap, since a record is added only after it was checked
    // against those already present.
    std::map<std::uint64_t, TTaken> taken; // by start: the records read whole
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> texts;
    int listed = 0;
    for (std::uint32_t k = 0; k < info.NumRecords; ++k) {
        TByteSpan s;
        // Only the offset and the byte with the category are needed of an entry. When the list
        // breaks off, the records read so far are kept.
        if (!ReadExactly(src, kHeaderSize + kEntrySize * k, 5, s)) {
            rescue.Notes.push_back("the record list ends after entry " + std::to_string(k) +
                                   " of " + std::to_string(info.NumRecords));
            break;
        }
        const std::uint64_t offset = Get32(s.Data);
        const int category = s.Data[4] & 0x0F;
        if (category == 1 || category == 6) {
            const bool labels = category == 1;
            const std::string why =
                labels ? ReadEntries(src, offset, kMaxFields, SIZE_MAX, texts)
                       : ReadEntries(src, offset, kMaxWidthEntries, kMaxWidthText, texts);
            if (!why.empty())
                rescue.Notes.push_back(
                    std::string(labels ? "the field names" : "the field widths") +
                    " could not all be read (" + why + ")");
            if (labels) {
                // A later whole record replaces what an earlier gave, as on opening.
                if (!namesFound || !texts.empty()) {
                    names = texts;
                    namesFound = true;
                }
            } else {
                // The list only grows. After a record of five widths, a later one of three
                // replaces the first three and leaves the other two.
                widths.resize(std::max(widths.size(), texts.size()), kNotANumberWidth);
                for (std::size_t i = 0; i < texts.size(); ++i)
                    widths[i] = ParseStoredWidth(texts[i]);
            }
            continue;
        }
        if (category != 2 && category != 3)
            continue;
        // Counts data records alone, whether readable or not, so the numbers in Lost are places
        // among the data records and not entries of the whole list.
        const int record = ++listed;
        std::uint64_t end = 0;
        std::string why = ReadRecord(src, offset, texts, end);
        if (why.empty()) {
            // Records of a sound file never share a byte; one that does is
            // taken for the damage (an entry pointing into another record).
            auto after = taken.lower_bound(offset);
            // As the ranges are disjoint, the neighbours on both sides are enough. With 100 to 150
            // taken, a record from 140 to 160 is caught by the range before it, whose end 150 lies
            // beyond 140. A second entry with the same offset finds the equal start in after.
            if (after != taken.end() && after->first < end)
                why = "overlaps record " + std::to_string(after->second.Record);
            else if (after != taken.begin() && std::prev(after)->second.End > offset)
                why = "overlaps record " + std::to_string(std::prev(after)->second.Record);
        }
        if (!why.empty()) {
            rescue.Lost.push_back({record, why});
            continue;
        }
        if (static_cast<int>(records.size()) == kMaxRecords) {
            rescue.Lost.push_back({record, "beyond the 5000 records a table holds"});
            continue;
        }
        // Refused records are not entered, so they cannot make a later record count as
        // overlapping.
        taken[offset] = {end, record};
        records.push_back(texts);
    }
    // Each data record listed was either kept or put into Lost, so RecordsListed is RecordsRead
    // plus the size of Lost.
    rescue.RecordsListed = listed;
    rescue.RecordsRead = static_cast<int>(records.size());

    int fields = static_cast<int>(names.size());
    // Empty names at the end are no fields, but one between others keeps its place: "Name", "",
    // "City", "" gives three fields.
    while (fields > 0 && names[fields - 1].empty())
        --fields;
    if (fields == 0) {
        // Without names, as many fields as the records fill, named by place.
        for (const auto& r : records)
            fields = std::max(fields, static_cast<int>(r.size()));
        fields = std::min(fields, kMaxFields);
        if (fields > 0)
            rescue.Notes.push_back("no field names could be read; the fields are named Field 1 "
                                   "to Field " +
                                   std::to_string(fields));
        names.clear();
        for (int j = 1; j <= fields; ++j)
            names.push_back("Field " + std::to_string(j));
    }
    // No table is built here, but the name, the date, the losses and the notes remain for the
    // report.
    if (fields == 0 || records.empty())
        return rescue;

    TCellTable& t = rescue.Doc.Table;
    TCellTable::TReplace replace(t);
    // One column and one row more than the data: column 0 takes the record numbers and row 0 the
    // field names, so field j of record r is cell (j, r).
    t.SetColCount(fields + 1);
    t.SetRowCount(static_cast<int>(records.size()) + 1);
    t.SetColWidth(0, kColumn0Width);
    for (int j = 1; j <= fields; ++j) {
        const int stored =
            j - 1 < static_cast<int>(widths.size()) ? widths[j - 1] : kNotANumberWidth;
        t.SetColWidth(j, StoredWidthToPixels(stored));
        t.SetCell(j, 0, names[j - 1].substr(0, kFieldNameLimit));
    }
    for (int r = 1; r <= static_cast<int>(records.size()); ++r) {
        const auto& rec = records[r - 1];
        // Texts beyond the last field are dropped, and a record with fewer texts leaves the rest
        // of its row as it is.
        for (int j = 1; j <= fields && j <= static_cast<int>(rec.size()); ++j)
            t.SetCell(j, r, rec[j - 1]);
    }
    WriteRecordNumbers(t);
    t.SetCurrent(1, 1);
    return rescue;
}

std::string RescueReport(const TRescue& rescue, const std::string& where) {
    if (!rescue.IsDatabase)
        return "not a Velmo database; nothing could be rescued";
    std::string text;
    const int listed = rescue.RecordsListed;
    if (rescue.Lost.empty()) {
        text = listed == 1 ? "the 1 record was read"
                           : "all " + std::to_string(listed) + " records were read";
    } else {
        text = std::to_string(rescue.Lost.size()) + " of " + std::to_string(listed) +
               (listed == 1 ? " record" : " records") + " could not be read (";
        // Grouped by reason, in the order each reason first came.
        std::vector<std::string> reasons;
        // An overlap reason names the other record, so overlaps with different records form
        // separate groups.
        for (const TRescueLoss& loss : rescue.Lost)
            if (std::find(reasons.begin(), reasons.end(), loss.Why) == reasons.end())
                reasons.push_back(loss.Why);
        for (std::size_t i = 0; i < reasons.size(); ++i) {
            // Lost is in list order, so the numbers come out ascending, as NumberList needs to
            // find runs.
            std::vector<int> numbers;
            for (const TRescueLoss& loss : rescue.Lost)
                if (loss.Why == reasons[i])
                    numbers.push_back(loss.Record);
            text += (i > 0 ? "; " : "") + std::string(Several(numbers) ? "records " : "record ") +
                    NumberList(numbers) + ": " + reasons[i];
        }
        text += ")";
    }
    for (const std::string& note : rescue.Notes)
        text += "; " + note;
    // The notes come first, so the report gives the damage even when there is no table to point to
    // with where.
    if (!rescue.Anything())
        return text + "; nothing could be rescued";
    return text + "; " + where;
}

// True means only that the bytes could be read; whether they are a database is told by IsDatabase.
// On failure rescue is left untouched.
bool RescueDatabaseFile(const std::string& path, TRescue& rescue, std::string& error) {
    TInputFile file;
    TInputFile::TOptions options;
    if (!file.Open(path, options)) {
        error = file.WhatItIs().empty() ? file.ErrorText() : "is " + file.WhatItIs();
        return false;
    }
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    std::size_t have = 0;
    // A read may return less than asked for, so it goes on until the buffer is full.
    while (have < bytes.size()) {
        const long long got = file.ReadAt(have, bytes.data() + have, bytes.size() - have);
        if (got < 0) {
            error = file.ErrorText();
            return false;
        }
        // The file ended earlier than its size said. What was read is kept, and the rescue treats
        // it like any file cut short.
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    TMemoryByteSource src(bytes.data(), bytes.size());
    rescue = RescueDatabase(src);
    return true;
}
