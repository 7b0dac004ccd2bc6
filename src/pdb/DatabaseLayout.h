#pragma once

// The bytes of a database file: the header, the record list, the record
// layout, and a reader and a writer that work on bytes only (no files, no
// user). DatabaseFile.cpp puts them to work on real files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/CellTable.h"
#include "document/Document.h"
#include "document/TableLimits.h"

constexpr std::size_t kHeaderSize = 78;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kAppInfoSize = 278;
constexpr std::size_t kRecordBufferSize = 5000; // one data record is read in a window this big
constexpr int kMaxWidthEntries = 21;
constexpr std::size_t kMaxWidthText = 20;
constexpr int kColumn0Width = kRecordNumberWidth;
constexpr int kMinColumnWidth = 10;
constexpr int kNotANumberWidth = 60;
// What begins each record of the file, and the word that ends the entries
// of a labels or lengths record.
inline constexpr unsigned char kRecordMarker[6] = {0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0x00};
constexpr std::uint16_t kEndOfEntriesWord = 0x00FF;

// The 78-byte header, decoded.
struct TDatabaseInfo {
    std::array<unsigned char, 32> Name{};
    std::uint16_t Attributes = 0;
    std::uint16_t Version = 0;
    std::uint32_t CreationDate = 0;
    std::uint32_t ModificationDate = 0;
    std::uint32_t LastBackupDate = 0;
    std::uint32_t ModificationNumber = 0;
    std::uint32_t AppInfoOffset = 0;
    std::uint32_t SortInfoOffset = 0;
    std::array<unsigned char, 4> Type{};
    std::array<unsigned char, 4> Creator{};
    std::uint32_t UniqueIdSeed = 0;
    std::uint32_t NextRecordList = 0;
    std::uint16_t NumRecords = 0;
};

// Decodes 78 header bytes.
TDatabaseInfo DecodeHeader(const unsigned char* bytes);
// The type field holds "Vlm1".
bool IsVelmoHeader(const TDatabaseInfo& info);
// The name field up to its first zero byte (all 32 bytes if there is none).
std::string HeaderName(const TDatabaseInfo& info);

// Header dates count seconds on a clock one hour behind local time.
std::uint32_t DateToHeaderCount(TDateTime local);
TDateTime HeaderCountToDate(std::uint32_t count);

// A stored field-width text as a number: blanks, an optional sign, decimal
// digits or "$" and hexadecimal digits. Anything else, or a number beyond
// 32 bits, gives 60.
int ParseStoredWidth(std::string_view text);
// The column width of a stored field width: at least 10 pixels.
int StoredWidthToPixels(int storedWidth);

// Where the reader gets its bytes from: a file or a buffer.
struct TByteSpan {
    const unsigned char* Data = nullptr;
    std::size_t Size = 0;
};

class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // At most n bytes from offset off on (fewer, or none, at the end). False
    // when the system reports an error. The span lasts until the next call.
    virtual bool Read(std::uint64_t off, std::size_t n, TByteSpan& out) = 0;
};

class TMemoryByteSource : public TByteSource {
public:
    TMemoryByteSource(const void* data, std::size_t size)
        : Data_(static_cast<const unsigned char*>(data)), Size_(size) {}
    std::uint64_t Size() const override { return Size_; }
    bool Read(std::uint64_t off, std::size_t n, TByteSpan& out) override;

private:
    const unsigned char* Data_;
    std::size_t Size_;
};

// Why a read stopped.
enum class TReadFailure {
    None,
    RecordPtr,         // a record-list entry cut off
    FieldNames,        // a field-labels record breaks the layout
    GetRecord,         // a category-2 record lacks its marker or is cut off
    GetFilteredRecord, // the same for category 3
    FieldWidth,        // a field-lengths record breaks the layout
    Count,             // no data record, no field, or more records than a table holds
    ReadRecordLine,    // the system failed while a data record was read
};

// What the record list of a file gives.
struct TRecordScan {
    std::vector<std::string> Names; // of the last field-labels record read
    int FieldCount = 0;             // position of the last non-empty name
    // Stored widths by field position. The caller fills it with what the
    // fields get when the file gives no width; the scan overwrites the
    // entries that the file gives.
    std::array<int, kMaxWidthEntries> StoredWidths{};
    std::vector<std::uint64_t> TextOffsets; // data records: where their entries start
};

// Reads the record list that the header announces, and the field-labels and
// field-lengths records it names. Ends with Count when the file gives no
// records, no fields or more than 5000 records.
TReadFailure ScanRecordList(TByteSource& src, const TDatabaseInfo& info, TRecordScan& scan);

// Fills the table from a successful scan: counts, widths, record numbers,
// names and data cells. On ReadRecordLine the rows before the failing one
// are filled already.
TReadFailure FillTable(TByteSource& src, const TRecordScan& scan, TCellTable& table);

// Reads every data record as FillTable does, with the same failure, but
// stores nothing.
TReadFailure CheckRecords(TByteSource& src, const TRecordScan& scan);

// True when the table fits the file layout: 1 to 20 fields, 1 to 5000 records.
bool TableFitsLayout(const TCellTable& table);

// Where the writer puts the file: bytes appended in order, and at the end
// the record list written over the room kept for it.
class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual bool Append(const char* data, std::size_t size) = 0;
    virtual bool Patch(std::uint64_t at, const char* data, std::size_t size) = 0;
};

// Writes the file for a table that fits; false as soon as the sink fails.
// Zero bytes are left out of every text; then cells keep their first 199
// bytes, field names 253 and the database name 31.
bool WriteDatabaseFile(const TCellTable& table, const std::string& databaseName,
                       std::uint32_t dateCount, TByteSink& sink);

// The whole file in memory, as WriteDatabaseFile writes it.
std::string BuildDatabaseFile(const TCellTable& table, const std::string& databaseName,
                              std::uint32_t dateCount);
