#include "pdb/DatabaseLayout.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <span>
#include <unordered_map>

#include "pdb/LayoutBytes.h"

namespace {
constexpr std::int64_t kHourMs = 3600 * 1000;

using namespace layoutbytes;

bool ReadWord(TByteSource& src, std::uint64_t off, std::uint16_t& word) {
    TByteSpan s;
    if (!ReadExactly(src, off, 2, s))
        return false;
    word = Get16(s.Data);
    return true;
}

// The text from q up to the next zero byte, of which text keeps the first
// keep bytes; q is left on that zero byte. False when the file ends first
// or the text is longer than maxLen.
bool ReadText(TByteSource& src, std::uint64_t& q, std::size_t maxLen, std::size_t keep,
              std::string& text) {
    text.clear();
    std::uint64_t length = 0;
    for (;;) {
        TByteSpan s;
        if (!src.Read(q, 256, s) || s.Size == 0)
            return false;
        const void* zero = std::memchr(s.Data, 0, s.Size);
        const std::size_t len =
            zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - s.Data)
                 : s.Size;
        length += len;
        if (length > maxLen)
            return false;
        if (text.size() < keep)
            text.append(reinterpret_cast<const char*>(s.Data), std::min(len, keep - text.size()));
        q += len;
        if (zero)
            return true;
    }
}

// The entries of a labels or lengths record at o: indices 0, 1, 2, ... in
// order, at most maxEntries of them, each text at most maxText bytes.
template <class OnEntry>
bool ReadIndexedEntries(TByteSource& src, std::uint64_t o, int maxEntries, std::size_t maxText,
                        std::size_t keepText, OnEntry onEntry) {
    if (!HasMarker(src, o))
        return false;
    std::uint64_t q = o + 6;
    std::uint16_t word;
    if (!ReadWord(src, q, word))
        return false;
    q += 2;
    std::string text;
    for (int i = 0;;) {
        if (word != i)
            return false;
        if (!ReadText(src, q, maxText, keepText, text))
            return false;
        onEntry(i, text);
        ++i;
        if (i == maxEntries + 1)
            return false;
        if (!ReadWord(src, q, word))
            return false;
        q += 2;
        if (word == kEndOfEntriesWord)
            return true;
    }
}

bool ReadFieldLabels(TByteSource& src, std::uint64_t o, std::vector<std::string>& names) {
    names.clear();
    // A name of any length is taken, but only as much of it is kept as a
    // file holds of a name, so that what is held stays within the limits
    // whatever the file holds.
    return ReadIndexedEntries(src, o, kMaxFields, SIZE_MAX, kFieldNameLimit,
                              [&](int, const std::string& text) { names.push_back(text); });
}

bool ReadFieldLengths(TByteSource& src, std::uint64_t o, TRecordScan& scan) {
    return ReadIndexedEntries(src, o, kMaxWidthEntries, kMaxWidthText, kMaxWidthText,
                              [&](int i, const std::string& text) {
                                  // The entry after the last allowed one is read before the
                                  // record is refused; it has no place.
                                  if (i < kMaxWidthEntries)
                                      scan.StoredWidths[i] = ParseStoredWidth(text);
                              });
}

bool TakeDataRecord(TByteSource& src, std::uint64_t o, TRecordScan& scan) {
    TByteSpan s;
    if (!ReadExactly(src, o, 8, s) || std::memcmp(s.Data, kRecordMarker, sizeof kRecordMarker) != 0)
        return false;
    scan.TextOffsets.push_back(o + 7);
    return true;
}

// Where the first zero byte of [p, p + n) lies, or n. Most texts are short:
// eight bytes at a time for the first few words, then the library's scan.
std::size_t ZeroAt(const unsigned char* p, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= n && i < 32; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t z = (w - kOnes) & ~w & kHighs;
        if (z) {
            if constexpr (std::endian::native == std::endian::little)
                return i + (std::countr_zero(z) >> 3);
            else
                return i + (std::countl_zero(z) >> 3);
        }
    }
    const void* zero = std::memchr(p + i, 0, n - i);
    return zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - p) : n;
}

// Assigns a text to a cell, reusing its storage unless that is far too big.
inline void AssignCell(std::string& cell, const unsigned char* data, std::size_t len) {
    if (cell.size() == len) { // common when a table of the same shape is read again
        if (len)
            std::memcpy(cell.data(), data, len);
        return;
    }
    const char* text = reinterpret_cast<const char*>(data);
    if (cell.capacity() < len || cell.capacity() > 2 * len + 32)
        cell = std::string(text, len); // exactly as big as needed
    else
        cell.assign(text, len);
}

inline void ClearCell(std::string& cell) {
    if (cell.capacity() > 32)
        std::string().swap(cell);
    else
        cell.clear();
}

void SetRecordNumber(std::string& cell, int r) {
    if (r >= 10000) {
        cell = RecordNumberText(r);
        return;
    }
    const char digits[4] = {char('0' + r / 1000), char('0' + r / 100 % 10), char('0' + r / 10 % 10),
                            char('0' + r % 10)};
    if (cell.size() != 4 || std::memcmp(cell.data(), digits, 4) != 0)
        cell.assign(digits, 4);
}

// Reads the window of each data record in turn, onRecord(r, bytes) for
// record r; at the first read the system fails, onFailure(r) and
// ReadRecordLine. The one walk behind filling a table and checking a file.
template <class OnRecord, class OnFailure>
TReadFailure WalkRecords(TByteSource& src, const TRecordScan& scan, OnRecord onRecord,
                         OnFailure onFailure) {
    const int m = static_cast<int>(scan.TextOffsets.size());
    for (int r = 1; r <= m; ++r) {
        TByteSpan s;
        if (!src.Read(scan.TextOffsets[r - 1], kRecordBufferSize, s)) {
            onFailure(r);
            return TReadFailure::ReadRecordLine;
        }
        onRecord(r, s);
    }
    return TReadFailure::None;
}

// ---- writing ----

} // namespace

bool TMemoryByteSource::Read(std::uint64_t off, std::size_t n, TByteSpan& out) {
    if (off >= Size_) {
        out = {Data_ + Size_, 0};
        return true;
    }
    const std::size_t at = static_cast<std::size_t>(off);
    out = {Data_ + at, std::min(n, Size_ - at)};
    return true;
}

TDatabaseInfo DecodeHeader(const unsigned char* p) {
    TDatabaseInfo h;
    std::memcpy(h.Name.data(), p, 32);
    h.Attributes = Get16(p + 32);
    h.Version = Get16(p + 34);
    h.CreationDate = Get32(p + 36);
    h.ModificationDate = Get32(p + 40);
    h.LastBackupDate = Get32(p + 44);
    h.ModificationNumber = Get32(p + 48);
    h.AppInfoOffset = Get32(p + 52);
    h.SortInfoOffset = Get32(p + 56);
    std::memcpy(h.Type.data(), p + 60, 4);
    std::memcpy(h.Creator.data(), p + 64, 4);
    h.UniqueIdSeed = Get32(p + 68);
    h.NextRecordList = Get32(p + 72);
    h.NumRecords = Get16(p + 76);
    return h;
}

bool IsVelmoHeader(const TDatabaseInfo& info) {
    return std::memcmp(info.Type.data(), "Vlm1", 4) == 0;
}

std::string HeaderName(const TDatabaseInfo& info) {
    const auto* p = reinterpret_cast<const char*>(info.Name.data());
    return std::string(p, strnlen(p, info.Name.size()));
}

std::uint32_t DateToHeaderCount(TDateTime local) {
    std::int64_t ms = local.Ms - kHourMs;
    std::int64_t secs = ms / 1000;
    if (ms % 1000 < 0)
        --secs; // drop the fraction towards the earlier second
    return static_cast<std::uint32_t>(secs);
}

TDateTime HeaderCountToDate(std::uint32_t count) {
    const auto secs = static_cast<std::int32_t>(count);
    return TDateTime{static_cast<std::int64_t>(secs) * 1000 + kHourMs};
}

int ParseStoredWidth(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size())
        return kNotANumberWidth;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        unsigned digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return kNotANumberWidth;
        value = value * base + digit;
        if (value > static_cast<std::uint64_t>(INT_MAX) + (negative ? 1 : 0))
            return kNotANumberWidth;
    }
    return negative ? static_cast<int>(-static_cast<std::int64_t>(value)) : static_cast<int>(value);
}

int StoredWidthToPixels(int storedWidth) {
    // Beyond this the product no longer fits an int; such a column is as
    // wide as an int allows rather than wrapping round to a narrow one.
    constexpr int kLargest = static_cast<int>(static_cast<long long>(INT_MAX) * 100 / 115);
    if (storedWidth <= 0)
        return kMinColumnWidth;
    const int px = storedWidth > kLargest ? INT_MAX : FieldWidthToPixels(storedWidth);
    return std::max(px, kMinColumnWidth);
}

TReadFailure ScanRecordList(TByteSource& src, const TDatabaseInfo& info, TRecordScan& scan) {
    const std::uint64_t size = src.Size();
    // Each labels record is read once, however many entries name it: the
    // names are not limited in length, so reading one again for every entry
    // could cost the file's size for each. Two records that were read whole
    // share no bytes, which keeps the cost linear in the file's size.
    std::unordered_map<std::uint64_t, std::vector<std::string>> labels;
    std::vector<std::string>* lastLabels = nullptr;
    for (std::uint32_t k = 0; k < info.NumRecords; ++k) {
        TByteSpan s;
        if (!ReadExactly(src, kHeaderSize + kEntrySize * k, 5, s))
            return TReadFailure::RecordPtr;
        const std::uint64_t offset = Get32(s.Data);
        const int category = s.Data[4] & 0x0F;
        if (offset >= size)
            break;
        switch (category) {
        case 1: {
            auto [it, fresh] = labels.try_emplace(offset);
            if (fresh && !ReadFieldLabels(src, offset, it->second))
                return TReadFailure::FieldNames;
            lastLabels = &it->second;
            break;
        }
        case 2:
            if (!TakeDataRecord(src, offset, scan))
                return TReadFailure::GetRecord;
            break;
        case 3:
            if (!TakeDataRecord(src, offset, scan))
                return TReadFailure::GetFilteredRecord;
            break;
        case 6:
            if (!ReadFieldLengths(src, offset, scan))
                return TReadFailure::FieldWidth;
            break;
        default:
            break;
        }
    }
    if (lastLabels) {
        std::vector<std::string> names = std::move(*lastLabels);
        int count = static_cast<int>(names.size());
        while (count > 0 && names[count - 1].empty())
            --count;
        names.resize(count);
        scan.Names = std::move(names);
        scan.FieldCount = count;
    }
    if (scan.TextOffsets.empty() || scan.FieldCount == 0 ||
        scan.TextOffsets.size() > static_cast<std::size_t>(kMaxRecords))
        return TReadFailure::Count;
    return TReadFailure::None;
}

TReadFailure FillTable(TByteSource& src, const TRecordScan& scan, TCellTable& table) {
    const int f = scan.FieldCount;
    const int m = static_cast<int>(scan.TextOffsets.size());
    TCellTable::TReplace replace(table);
    // Shrink the rows first, so that columns are not added to rows about to go.
    table.SetRowCount(std::min(table.RowCount(), m + 1));
    table.SetColCount(f + 1);
    table.SetRowCount(m + 1);
    table.SetColWidth(0, kColumn0Width);
    for (int j = 1; j <= f; ++j)
        table.SetColWidth(j, StoredWidthToPixels(scan.StoredWidths[j - 1]));
    ClearCell(table.CellForRewrite(0, 0));
    for (int j = 1; j <= f; ++j)
        table.SetCell(j, 0, scan.Names[j - 1]);
    // The rows still hold the previous table's texts; each is overwritten or
    // cleared as its record is read.
    return WalkRecords(
        src, scan,
        [&](int r, const TByteSpan& s) {
            const std::span<std::string> row = table.RowForRewrite(r);
            SetRecordNumber(row[0], r);
            const unsigned char* data = s.Data;
            const std::size_t size = s.Size;
            std::size_t p = 0; // at an index byte
            int v = 1;
            while (p < size && p < kRecordBufferSize - 1 && data[p] != 0xFF) {
                // A text that runs into the end of the file or of the window ends there.
                const std::size_t len = ZeroAt(data + p + 1, size - p - 1);
                if (v <= f)
                    AssignCell(row[v], data + p + 1, len);
                p += len + 2;
                ++v;
            }
            for (int c = v; c <= f; ++c)
                ClearCell(row[c]);
        },
        [&](int failed) {
            for (int rr = failed; rr <= m; ++rr) {
                const std::span<std::string> rest = table.RowForRewrite(rr);
                SetRecordNumber(rest[0], rr);
                for (int c = 1; c <= f; ++c)
                    ClearCell(rest[c]);
            }
        });
}

TReadFailure CheckRecords(TByteSource& src, const TRecordScan& scan) {
    return WalkRecords(
        src, scan, [](int, const TByteSpan&) {}, [](int) {});
}
