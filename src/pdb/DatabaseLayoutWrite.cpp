/*
 * Turns a cell table into the bytes of a database file and passes them to a sink.
 * WriteDatabaseFile lays the parts out in file order through a TWriter, which gathers them in a
 * buffer and hands it on between records. Record offsets are known only as the records go out, so
 * the list is first written as zeros and patched once the last record is closed. BuildDatabaseFile
 * runs the same path into a string. The caller must have checked the table with TableFitsLayout,
 * because the writer doesn't.
 */
#include "pdb/DatabaseLayout.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <span>
#include <unordered_map>

// The database file written: header, record list, the application info
// block and the records, in one pass over the table.
namespace {

// Streams the file to a sink in pieces of a quarter megabyte; the record
// list, known only at the end, is written into its place last.
class TWriter {
public:
    // The buffer is flushed only between records, so it can pass kChunk by one record at most; a
    // full row of 20 cells of 199 bytes takes 4028 bytes, and the extra 8 KB spares a
    // reallocation.
    explicit TWriter(TByteSink& sink) : Sink_(sink) { Buf_.reserve(kChunk + 8 * 1024); }
    bool Ok() const { return Ok_; }
    std::uint64_t Pos() const { return Flushed_ + Buf_.size(); }
    void Byte(unsigned char b) { Buf_.push_back(static_cast<char>(b)); }
    void Bytes(const void* p, std::size_t n) { Buf_.append(static_cast<const char*>(p), n); }
    void Zeros(std::size_t n) { Buf_.append(n, '\0'); }
    void U16(std::uint16_t v) {
        Byte(static_cast<unsigned char>(v >> 8));
        Byte(static_cast<unsigned char>(v));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v >> 16));
        U16(static_cast<std::uint16_t>(v));
    }
    // Appends the first limit bytes of text that are not zero bytes.
    void Text(const std::string& text, std::size_t limit) {
        if (!std::memchr(text.data(), 0, text.size())) {
            Bytes(text.data(), std::min(text.size(), limit));
            return;
        }
        // The limit counts bytes kept, not bytes looked at: with limit 2, the bytes a, 0, b, c
        // give "ab".
        std::size_t n = 0;
        for (char ch : text) {
            if (n == limit)
                break;
            if (ch != '\0') {
                Buf_.push_back(ch);
                ++n;
            }
        }
    }
    // No terminator is written after the text: the zero byte that opens the next entry, or the end
    // word 0x00FF, ends it. Cells "ab" and "c" become 00 00 a b 00 01 c 00 FF. A zero byte inside
    // a text would therefore split it, which is why Text drops them.
    void Entry(int index, const std::string& text, std::size_t limit) {
        Byte(0);
        Byte(static_cast<unsigned char>(index));
        Text(text, limit);
    }
    void Marker() { Bytes(kRecordMarker, sizeof kRecordMarker); }
    void Close() {
        U16(kEndOfEntriesWord);
        if (Buf_.size() >= kChunk)
            Flush();
    }
    void Flush() {
        if (Ok_ && !Buf_.empty())
            Ok_ = Sink_.Append(Buf_.data(), Buf_.size());
        // Counted and emptied even after a failure, so Pos stays right and the buffer doesn't grow
        // while the rest of the table is walked.
        Flushed_ += Buf_.size();
        Buf_.clear();
    }
    // Writes bytes over what was written at offset at.
    void Patch(std::uint64_t at, const std::string& bytes) {
        // A flush always empties the whole buffer, so the record list lies either entirely in it
        // or entirely in the sink. In the second case the remaining bytes are appended first, and
        // the sink is patched last.
        if (at >= Flushed_) {
            Buf_.replace(static_cast<std::size_t>(at - Flushed_), bytes.size(), bytes);
            return;
        }
        Flush();
        if (Ok_)
            Ok_ = Sink_.Patch(at, bytes.data(), bytes.size());
    }

private:
    static constexpr std::size_t kChunk = 256 * 1024;
    TByteSink& Sink_;
    std::string Buf_;
    std::uint64_t Flushed_ = 0;
    bool Ok_ = true;
};

class TStringSink : public TByteSink {
public:
    std::string Out;
    bool Append(const char* data, std::size_t size) override {
        Out.append(data, size);
        return true;
    }
    bool Patch(std::uint64_t at, const char* data, std::size_t size) override {
        Out.replace(static_cast<std::size_t>(at), size, data, size);
        return true;
    }
};

// Zero bytes don't count as text, in step with Text, which would write nothing for them.
bool HasText(const std::string& text) {
    for (char ch : text)
        if (ch != '\0')
            return true;
    return false;
}

// Writes exactly kAppInfoSize bytes: 2 + 16 * 16 + 16 + 4 = 278. A name's place in the array is
// the category number that the record entries use, so the order matters.
void WriteAppInfo(TWriter& w) {
    static const char* const kNames[7] = {"Unfiled",         "FieldLabels", "DataRecords",
                                          "DataRecordsFout", "Preferences", "DataType",
                                          "FieldLengths"};
    w.U16(0);
    for (int i = 0; i < 16; ++i) {
        std::size_t len = i < 7 ? std::strlen(kNames[i]) : 0;
        if (len)
            w.Bytes(kNames[i], len);
        w.Zeros(16 - len);
    }
    for (int i = 0; i < 16; ++i)
        w.Byte(static_cast<unsigned char>(i));
    w.Byte(15);
    w.Byte(0);
    w.Zeros(2);
}
} // namespace

// Row 0 and column 0 hold names and record numbers and aren't counted; an empty table gives -1 and
// is refused.
bool TableFitsLayout(const TCellTable& table) {
    const int f = table.ColCount() - 1;
    const int n = table.RowCount() - 1;
    return f >= 1 && f <= kMaxFields && n >= 1 && n <= kMaxRecords;
}

bool WriteDatabaseFile(const TCellTable& table, const std::string& databaseName,
                       std::uint32_t dateCount, TByteSink& sink) {
    const int f = table.ColCount() - 1;
    const int n = table.RowCount() - 1;
    // The four extra records are those of categories 1, 4, 5 and 6; this must equal the number of
    // note calls, as it sizes the list.
    const int records = n + 4;
    TWriter w(sink);

    // Header.
    std::size_t nameLen = 0;
    for (char ch : databaseName) {
        if (nameLen == kDatabaseNameLimit)
            break;
        if (ch != '\0') {
            w.Byte(static_cast<unsigned char>(ch));
            ++nameLen;
        }
    }
    // At most 31 bytes were kept, so at least one zero ends the name.
    w.Zeros(32 - nameLen);
    w.U16(0x0008); // the backup bit
    w.U16(0);
    w.U32(dateCount);
    w.U32(dateCount);
    w.U32(0);
    w.U32(0);
    // With one data record there are 5 entries, so the block starts at 78 + 40 + 2 = 120.
    const std::size_t appInfo = kHeaderSize + kEntrySize * records + 2;
    w.U32(static_cast<std::uint32_t>(appInfo));
    w.U32(0);
    w.Bytes("Vlm1", 4);
    w.Bytes("Vlm1", 4);
    w.U32(0);
    w.U32(0);
    w.U16(static_cast<std::uint16_t>(records));

    // Room for the record list; its entries are noted as the records go out.
    std::string list(kEntrySize * records, '\0');
    w.Zeros(list.size());
    w.Zeros(2);
    WriteAppInfo(w);

    std::size_t k = 0;
    // Must be called just before a record's marker, since it takes the current position as the
    // record's offset. Bytes 5 to 7 of the entry stay zero.
    auto note = [&](unsigned char category) {
        const auto at = static_cast<std::uint32_t>(w.Pos());
        char* e = &list[kEntrySize * k++];
        e[0] = static_cast<char>(at >> 24);
        e[1] = static_cast<char>(at >> 16);
        e[2] = static_cast<char>(at >> 8);
        e[3] = static_cast<char>(at);
        e[4] = static_cast<char>(category);
    };

    note(1);
    w.Marker();
    for (int i = 0; i < f; ++i)
        w.Entry(i, table.Cells(i + 1, 0), kFieldNameLimit);
    w.Close();

    note(4);
    w.Marker();
    for (int i = 0; i < 20; ++i) {
        w.Byte(0);
        w.Byte(static_cast<unsigned char>(i));
    }
    w.Close();

    note(5);
    w.Marker();
    for (int i = 0; i < 20; ++i) {
        w.Byte(0);
        w.Byte(static_cast<unsigned char>(i));
        w.Bytes("str", 3);
    }
    w.Close();

    note(6);
    w.Marker();
    for (int i = 0; i < f; ++i)
        w.Entry(i, std::to_string(PixelsToFieldWidth(table.ColWidths(i + 1))), SIZE_MAX);
    // Fields the table lacks get width 80 up to index 18; with 19 or 20 fields nothing is added.
    for (int i = f; i <= 18; ++i)
        w.Entry(i, "80", SIZE_MAX);
    w.Close();

    for (int r = 1; r <= n; ++r) {
        note(2);
        w.Marker();
        const std::span<const std::string> row = table.RowCells(r);
        // Trailing empty cells are left out, and FillTable clears the cells a record doesn't
        // reach. A wholly empty row is still written, as marker and end word, so record numbers
        // don't shift.
        int last = f;
        while (last > 0 && !HasText(row[last]))
            --last;
        for (int c = 1; c <= last; ++c)
            w.Entry(c - 1, row[c], kCellTextLimit);
        w.Close();
    }
    w.Patch(kHeaderSize, list);
    w.Flush();
    return w.Ok();
}

std::string BuildDatabaseFile(const TCellTable& table, const std::string& databaseName,
                              std::uint32_t dateCount) {
    TStringSink sink;
    // Room for the whole file at once, so that a full table is not copied
    // over as the text grows: each cell's text and its two entry bytes, a
    // marker and an end word a record, the rest well within the margin.
    std::size_t size = 64 * 1024;
    for (int r = 0; r < table.RowCount(); ++r) {
        size += sizeof kRecordMarker + 2;
        for (int c = 1; c < table.ColCount(); ++c)
            size += 2 + table.Cells(c, r).size();
    }
    sink.Out.reserve(size);
    WriteDatabaseFile(table, databaseName, dateCount, sink);
    // A member of a local isn't moved implicitly on return; without the move the whole file would
    // be copied.
    return std::move(sink.Out);
}
