#include <QDateTime>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "document/TableLimits.h"
#include "files/AnsiText.h"
#include "files/AtomicFile.h"
#include "files/InputFile.h"
#include "files/PathNames.h"
#include "textio/TextExchange.h"
#include "textio/Utf8Text.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {
constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kEndOfFile = 26;
constexpr char kQuote = 34;
constexpr qint64 kChunk = 64 * 1024;
constexpr size_t kMaxCellText = kCellTextLimit;
constexpr std::int64_t kMaxCols = kMaxFields + 1;
constexpr std::int64_t kMaxRows = kMaxRecords + 1;

// Bit masks of one block of 64 bytes: bit i stands for byte i.
struct TBlockMasks {
    std::uint64_t Separator;
    std::uint64_t Quote;
    std::uint64_t LineEnd; // the line end (CR, or LF in a file without CR) or byte 26
};

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline TBlockMasks
Classify(const char* p, char separator, char lineEnd) {
    TBlockMasks m{0, 0, 0};
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i sep = _mm_set1_epi8(separator);
    const __m128i quote = _mm_set1_epi8(kQuote);
    const __m128i cr = _mm_set1_epi8(lineEnd);
    const __m128i eof = _mm_set1_epi8(kEndOfFile);
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        auto bits = [i](__m128i eq) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(eq)))
                   << (16 * i);
        };
        m.Separator |= bits(_mm_cmpeq_epi8(v, sep));
        m.Quote |= bits(_mm_cmpeq_epi8(v, quote));
        m.LineEnd |= bits(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, eof)));
    }
#else
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (p[i] == separator)
            m.Separator |= bit;
        else if (p[i] == kQuote)
            m.Quote |= bit;
        else if (p[i] == lineEnd || p[i] == kEndOfFile)
            m.LineEnd |= bit;
    }
#endif
    return m;
}

// Bits from..to-1 (0 <= from <= to <= 64).
std::uint64_t BitRange(unsigned from, unsigned to) {
    const std::uint64_t below = to >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
    const std::uint64_t under = from >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << from) - 1;
    return below & ~under;
}

// Bit i of the result: the parity of the bits 0..i, i.e. whether the byte
// lies inside quotes when quotes are at the set bits.
std::uint64_t PrefixParity(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// std::popcount becomes a library call unless the target has the
// instruction; this stays inline.
int CountBits(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// Where an import reads its bytes: up to n of them from offset off on into
// buf; how many (0 at the end), or -1 on a failure.
using TReadAt = std::function<long long(std::uint64_t off, char* buf, std::size_t n)>;

// Reads a text file in chunks and splits it into lines and fields, so that
// neither the file nor a line is ever held whole. A line ends at CR (an LF
// right after it belongs to the line end), or at LF in a file that holds
// no CR at all, as every Linux tool writes; byte 26 ends the file. Every
// double quote switches in or out of quotes, and each line starts outside;
// separators inside quotes are field text.
//
// The bytes are classified 64 at a time into bit masks; which separators lie
// outside quotes follows from the parity of the quotes before them, so a
// sink sees the separators of a stretch of a line all at once.
//
// Sink:
//   bool BeginLine(size_t at)      false stops reading; at = chunk offset
//   void Stretch(size_t base, std::uint64_t separators, std::uint64_t quotes,
//                bool& inQuotes)   a part of a line within the block at base
//   void EndLine(size_t at, bool inQuotes)
//   void ChunkEnd(size_t size)     the chunk ends inside a line
//   void EndLineAtEof(bool inQuotes)
class TLineSplitter {
public:
    TLineSplitter(char separator, char lineEnd) : Separator_(separator), LineEnd_(lineEnd) {}

    // The quote mask of every block of the current chunk.
    const std::uint64_t* QuoteMasks() const { return QuoteMasks_; }
    const char* Chunk() const { return Buffer_.get(); }

    // False when reading fails.
    template <class Sink> bool Run(const TReadAt& read, Sink& sink) {
        if (!Buffer_)
            Buffer_ = std::make_unique<char[]>(kChunk + 64);
        char* const buf = Buffer_.get();
        bool lineOpen = false;
        bool skipLF = false;
        bool inQuotes = false;
        for (std::uint64_t offset = 0;;) {
            const long long got = read(offset, buf, kChunk);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            offset += static_cast<std::uint64_t>(got);
            const size_t size = static_cast<size_t>(got);
            std::fill(buf + size, buf + size + 64, '\0');
            for (size_t base = 0; base < size; base += 64) {
                const unsigned n = static_cast<unsigned>(std::min<size_t>(64, size - base));
                const std::uint64_t valid = BitRange(0, n);
                TBlockMasks m = Classify(buf + base, Separator_, LineEnd_);
                m.Separator &= valid;
                m.Quote &= valid;
                m.LineEnd &= valid;
                QuoteMasks_[base / 64] = m.Quote;
                if (lineOpen && !m.LineEnd) { // the usual block: within one line
                    if (m.Separator | m.Quote)
                        sink.Stretch(base, m.Separator, m.Quote, inQuotes);
                    continue;
                }
                unsigned pos = 0;
                for (;;) {
                    if (!lineOpen) {
                        if (pos >= n)
                            break;
                        const char c = buf[base + pos];
                        if (skipLF) {
                            skipLF = false;
                            if (c == kLF) {
                                ++pos;
                                continue;
                            }
                        }
                        if (c == kEndOfFile || !sink.BeginLine(base + pos))
                            return true;
                        lineOpen = true;
                        inQuotes = false;
                    }
                    const std::uint64_t ends = m.LineEnd & ~BitRange(0, pos);
                    const unsigned end = ends ? static_cast<unsigned>(std::countr_zero(ends)) : n;
                    const std::uint64_t part = BitRange(pos, end);
                    if (const std::uint64_t sq = (m.Separator | m.Quote) & part)
                        sink.Stretch(base, m.Separator & sq, m.Quote & sq, inQuotes);
                    if (end >= n)
                        break;
                    sink.EndLine(base + end, inQuotes);
                    lineOpen = false;
                    if (buf[base + end] == kEndOfFile)
                        return true;
                    skipLF = LineEnd_ == kCR;
                    pos = end + 1;
                }
            }
            if (lineOpen)
                sink.ChunkEnd(size);
        }
        if (lineOpen)
            sink.EndLineAtEof(inQuotes);
        return true;
    }

private:
    char Separator_;
    char LineEnd_;
    std::unique_ptr<char[]> Buffer_;
    std::uint64_t QuoteMasks_[kChunk / 64];
};

// First pass: measures the file, and notes the first line that differs
// from the first, for a message that names it.
struct TScanSink {
    std::int64_t Lines = 0;
    std::int64_t MaxSeparators = -1;
    std::int64_t Separators = 0;
    bool Irregular = false;
    std::int64_t FirstSeparators = -1;
    std::string Cause;

    bool BeginLine(size_t) {
        Separators = 0;
        return true;
    }
    void Stretch(size_t, std::uint64_t separators, std::uint64_t quotes, bool& inQuotes) {
        const std::uint64_t inside = PrefixParity(quotes) ^ (inQuotes ? ~std::uint64_t{0} : 0);
        Separators += CountBits(separators & ~inside);
        inQuotes = (inside >> 63) != 0;
    }
    void EndLine(size_t, bool inQuotes) {
        if (inQuotes || (MaxSeparators >= 0 && Separators != MaxSeparators))
            Irregular = true;
        if (Cause.empty()) {
            if (inQuotes)
                Cause = "line " + std::to_string(Lines + 1) + " ends inside quotes";
            else if (FirstSeparators >= 0 && Separators != FirstSeparators)
                Cause = "line " + std::to_string(Lines + 1) + " has " +
                        std::to_string(Separators + 1) + " fields, the first line " +
                        std::to_string(FirstSeparators + 1);
        }
        if (FirstSeparators < 0)
            FirstSeparators = Separators;
        MaxSeparators = std::max(MaxSeparators, Separators);
        ++Lines;
    }
    void ChunkEnd(size_t) {}
    void EndLineAtEof(bool inQuotes) { EndLine(0, inQuotes); }
};

// Second pass: writes the fields into the table. The first two quotes of a
// field are dropped and the rest cut to 199 bytes; fields past the last
// column all land in it, each over the one before. A field lies in the
// current chunk unless it began in an earlier one; then what there was of it
// is kept in PendingText_. Cells that no field reaches are emptied as the
// rows are passed, so no separate pass over the table is needed.
class TPlaceSink {
public:
    TPlaceSink(const TLineSplitter& splitter, TCellTable& table, int rows, int lastCol)
        : Splitter_(splitter), Table_(table), Rows_(rows), LastCol_(lastCol) {}

    bool BeginLine(size_t at) {
        if (Row_ + 1 >= Rows_)
            return false;
        ++Row_;
        Col_ = 1;
        Written_ = 0;
        RowOpen_ = true;
        StartField(at);
        return true;
    }
    void Stretch(size_t base, std::uint64_t separators, std::uint64_t quotes, bool& inQuotes) {
        const std::uint64_t inside = PrefixParity(quotes) ^ (inQuotes ? ~std::uint64_t{0} : 0);
        for (std::uint64_t ends = separators & ~inside; ends; ends &= ends - 1) {
            const size_t at = base + static_cast<size_t>(std::countr_zero(ends));
            EndField(at);
            if (Col_ < LastCol_)
                ++Col_;
            StartField(at + 1);
        }
        inQuotes = (inside >> 63) != 0;
    }
    // The unfinished field of a line that ends inside quotes is dropped.
    void EndLine(size_t at, bool inQuotes) {
        if (!inQuotes)
            EndField(at);
        FinishRow();
    }
    void ChunkEnd(size_t size) {
        if (!Pending_) {
            Pending_ = true;
            PendingText_.clear();
            PendingQuotes_ = 0;
        }
        AppendSlowly(Start_, size);
        Start_ = 0;
    }
    void EndLineAtEof(bool inQuotes) {
        if (!inQuotes && Pending_) {
            Table_.CellForRewrite(Col_, Row_) = PendingText_;
            Written_ = Col_;
        }
        FinishRow();
    }
    // Empties what no field reached: the rest of the row placed last and
    // every row after it.
    void Finish() {
        if (RowOpen_)
            FinishRow();
        for (int r = Row_ + 1; r < Rows_; ++r)
            for (int c = 1; c <= LastCol_; ++c)
                Table_.CellForRewrite(c, r).clear();
    }

private:
    void StartField(size_t at) {
        Start_ = at;
        Pending_ = false;
    }

    void FinishRow() {
        for (int c = Written_ + 1; c <= LastCol_; ++c)
            Table_.CellForRewrite(c, Row_).clear();
        RowOpen_ = false;
    }

    // The usual field lies within one block and holds no quotes or just the
    // two around it.
    void EndField(size_t end) {
        Written_ = Col_;
        std::string& cell = Table_.CellForRewrite(Col_, Row_);
        const size_t block = Start_ / 64;
        if (!Pending_ && end > Start_ && (end - 1) / 64 == block) {
            const unsigned from = static_cast<unsigned>(Start_ % 64);
            const unsigned to = static_cast<unsigned>(end - block * 64);
            const std::uint64_t quotes = Splitter_.QuoteMasks()[block] & BitRange(from, to);
            const char* chunk = Splitter_.Chunk();
            if (!quotes) {
                Put(cell, chunk + Start_, end - Start_);
                return;
            }
            const std::uint64_t around =
                (std::uint64_t{1} << from) | (std::uint64_t{1} << (to - 1));
            if (quotes == around && to - from >= 2) {
                Put(cell, chunk + Start_ + 1, end - Start_ - 2);
                return;
            }
        }
        EndFieldSlowly(cell, end);
    }

    void EndFieldSlowly(std::string& cell, size_t end) {
        if (Pending_) {
            AppendSlowly(0, end);
            cell = PendingText_;
            return;
        }
        // Up to three pieces: around the first and the second quote.
        const char* chunk = Splitter_.Chunk();
        const size_t q1 = NextQuote(Start_, end);
        if (q1 == end) {
            Put(cell, chunk + Start_, end - Start_);
            return;
        }
        const size_t q2 = NextQuote(q1 + 1, end);
        const size_t restFrom = std::min(q2 + 1, end);
        if (q1 == Start_ && restFrom == end) { // the usual "text"
            Put(cell, chunk + q1 + 1, q2 - q1 - 1);
            return;
        }
        Put(cell, chunk + Start_, q1 - Start_);
        Append(cell, chunk + q1 + 1, chunk + q2);
        Append(cell, chunk + restFrom, chunk + end);
    }

    static void Put(std::string& cell, const char* from, size_t n) {
        cell.assign(from, std::min(n, kMaxCellText));
    }

    static void Append(std::string& cell, const char* from, const char* to) {
        if (from < to)
            cell.append(from, std::min(static_cast<size_t>(to - from), kMaxCellText - cell.size()));
    }

    // The first quote at from..end-1 of the chunk, or end.
    size_t NextQuote(size_t from, size_t end) const {
        const std::uint64_t* masks = Splitter_.QuoteMasks();
        for (size_t block = from / 64; block * 64 < end; ++block) {
            std::uint64_t m = masks[block];
            if (block == from / 64)
                m &= ~BitRange(0, static_cast<unsigned>(from % 64));
            if (m)
                return std::min(end, block * 64 + static_cast<size_t>(std::countr_zero(m)));
        }
        return end;
    }

    // A field that crosses a chunk boundary, byte by byte.
    void AppendSlowly(size_t from, size_t to) {
        const char* chunk = Splitter_.Chunk();
        for (size_t i = from; i < to; ++i) {
            if (chunk[i] == kQuote && PendingQuotes_ < 2)
                ++PendingQuotes_;
            else if (PendingText_.size() < kMaxCellText)
                PendingText_.push_back(chunk[i]);
        }
    }

    const TLineSplitter& Splitter_;
    TCellTable& Table_;
    int Rows_;
    int LastCol_;
    int Row_ = -1;
    int Col_ = 1;
    int Written_ = 0; // the last column of the row that a field went into
    bool RowOpen_ = false;
    size_t Start_ = 0;
    bool Pending_ = false;
    std::string PendingText_;
    int PendingQuotes_ = 0;
};

// Gives the table its new size; the fields and names are written by the
// placing pass, which also empties what it does not reach. Cells keep their
// storage, so a second import of the same size allocates little.
void PrepareTable(TCellTable& table, int cols, int rows) {
    const int oldCols = table.ColCount();
    table.SetColCount(cols);
    table.SetRowCount(rows);
    for (int c = oldCols; c < cols; ++c)
        table.SetColWidth(c, kNewColumnWidth);
    table.CellForRewrite(0, 0).clear();
    // The record numbers, "%.4d" without the cost of formatting.
    char digits[4];
    for (int r = 1; r < rows; ++r) {
        for (int i = 3, v = r; i >= 0; --i, v /= 10)
            digits[i] = static_cast<char>('0' + v % 10);
        table.CellForRewrite(0, r).assign(digits, 4);
    }
}

// The time a file was last changed, as local time; now for a pipe or the
// like, which has no such time.
TDateTime LocalModificationTime(std::time_t changed) {
    if (changed == 0)
        return NowLocal();
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(changed);
    const QDate d = modified.date();
    const QTime t = modified.time();
    return MakeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// A file of field names that are all empty would give a database that no
// Open reads; such fields are named as New names its fields. Zero bytes
// count as nothing: a database file leaves them out.
void NameUnnamedFields(TCellTable& table) {
    for (int c = 1; c < table.ColCount(); ++c) {
        const std::string& name = table.Cells(c, 0);
        if (name.find_first_not_of('\0') != std::string::npos)
            return;
    }
    for (int c = 1; c < table.ColCount(); ++c)
        table.SetCell(c, 0, "Field " + std::to_string(c));
}

void ShowError(TUserPort& port, const char* text) {
    port.MessageBox(text, "Error", TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok);
}

int ValidType(int type, int count) {
    return type >= 1 && type <= count ? type : 1;
}

// Whether the bytes hold a CR: 1 yes, 0 no, -1 when reading fails.
int HoldsCarriageReturn(const TReadAt& read) {
    auto buffer = std::make_unique<char[]>(kChunk);
    for (std::uint64_t offset = 0;;) {
        const long long got = read(offset, buffer.get(), kChunk);
        if (got <= 0)
            return got < 0 ? -1 : 0;
        if (std::memchr(buffer.get(), kCR, static_cast<size_t>(got)))
            return 1;
        offset += static_cast<std::uint64_t>(got);
    }
}

const char* SeparatorName(char separator) {
    return separator == ';' ? "a semicolon" : separator == '\t' ? "a tab" : "a comma";
}

// The import proper: both passes read from offset 0 on with read; path
// names the document.
bool ImportFrom(TDocument& doc, TUserPort& port, TMainHooks& hooks, const TReadAt& read,
                const std::string& path, int fileType, TImportReport* report) {
    const char separator = ImportFileTypes[ValidType(fileType, ImportFileTypeCount) - 1].Separator;
    TBusyPointer busy(port);
    // A file with any CR is read as the editor's own export writes it.
    const int withCR = HoldsCarriageReturn(read);
    if (withCR < 0) {
        ShowError(port, ImportReadErrorText);
        return false;
    }
    TLineSplitter splitter(separator, withCR ? kCR : kLF);

    TScanSink scan;
    if (!splitter.Run(read, scan)) {
        ShowError(port, ImportReadErrorText);
        return false;
    }
    if (scan.Irregular || scan.MaxSeparators < 1 || scan.Lines < 2 || scan.MaxSeparators > 22 ||
        scan.Lines > kMaxRows) {
        if (report) {
            std::string& cause = report->FormatCause;
            if (scan.Irregular && !scan.Cause.empty())
                cause = scan.Cause;
            else if (scan.MaxSeparators < 1)
                cause = std::string("no line holds ") + SeparatorName(separator);
            else if (scan.Lines < 2)
                cause = "no line after the field names";
            else if (scan.MaxSeparators > 22)
                cause = "a line has more than 23 fields";
            else
                cause = "more than " + std::to_string(kMaxRecords) + " records";
        }
        if (port.MessageBox(ImportFormatQuestionText, "Information", TMsgIcon::Warning,
                            TMsgButtons::OkCancel, TMsgResult::Ok) != TMsgResult::Ok)
            return false;
    }

    const int cols =
        static_cast<int>(std::clamp<std::int64_t>(scan.MaxSeparators + 2, 2, kMaxCols));
    const int rows = static_cast<int>(std::clamp<std::int64_t>(scan.Lines, 2, kMaxRows));
    TCellTable& table = doc.Table;
    // The table is rebuilt in place; even a failed placing pass leaves it
    // resized, so the whole of it counts as new either way.
    std::optional<TCellTable::TReplace> replace(std::in_place, table);
    PrepareTable(table, cols, rows);
    TPlaceSink place(splitter, table, rows, cols - 1);
    const bool placed = splitter.Run(read, place);
    place.Finish();
    if (!placed) {
        ShowError(port, ImportReadErrorText);
        return false;
    }
    replace.reset();
    FinishImportedDocument(doc, hooks, path);
    return true;
}

// Files read whole are read up to this size: far more than any table.
constexpr std::uint64_t kMaxWholeFile = std::uint64_t{256} << 20;
} // namespace

void FinishImportedDocument(TDocument& doc, TMainHooks& hooks, const std::string& path) {
    TCellTable& table = doc.Table;
    NameUnnamedFields(table);
    doc.SetDatabaseDate(LocalModificationTime(ModificationTimeOf(path)));
    doc.SetFileName(path);
    doc.OnDisk = {}; // its database file is yet to be written
    doc.SetDatabaseName(ToAnsi(PathToQString(ReplaceExtension(FileNameOf(path), ""))));
    table.SetColWidth(0, kRecordNumberWidth);
    for (int c = 1; c < table.ColCount(); ++c)
        table.SetColWidth(c, kNewColumnWidth);
    table.SetCurrent(1, 1);
    hooks.SetTableOpen(true);
    doc.SetModified(false);
}

bool ReadImportFile(TUserPort& port, const std::string& path, std::string& bytes,
                    std::string& refusal) {
    TInputFile in;
    TInputFile::TOptions options;
    options.StreamLimit = kMaxWholeFile;
    if (!in.Open(path, options) || in.Size() > kMaxWholeFile) {
        if (in.TooLarge() || in.Size() > kMaxWholeFile)
            refusal = "larger than " + std::to_string(kMaxWholeFile >> 20) + " MiB";
        else
            ShowError(port, ImportOpenErrorText);
        return false;
    }
    bytes.resize(static_cast<size_t>(in.Size()));
    size_t have = 0;
    while (have < bytes.size()) {
        const long long n = in.ReadAt(have, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            ShowError(port, ImportReadErrorText);
            return false;
        }
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
    }
    bytes.resize(have);
    return true;
}

bool ImportTextFile(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                    int fileType, TImportReport* report) {
    if (IsStandardImportType(fileType))
        return ImportStandardInEditor(doc, port, hooks, path, fileType, ',');
    // Read once: a pipe or standard input is held whole, so that both
    // passes see the same bytes.
    TInputFile file;
    if (!file.Open(path, TInputFile::TOptions())) {
        ShowError(port, ImportOpenErrorText);
        return false;
    }
    return ImportFrom(
        doc, port, hooks,
        [&file](std::uint64_t off, char* buf, std::size_t n) { return file.ReadAt(off, buf, n); },
        path, fileType, report);
}

bool ImportUtf8TextFile(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                        int fileType, TImportReport& report) {
    std::string utf8;
    if (!ReadImportFile(port, path, utf8, report.Refusal))
        return false;
    std::string ansi;
    const TUtf8Decoding decoding = Utf8ToAnsi(utf8, ansi);
    if (!decoding.Valid) {
        report.Refusal = "not valid UTF-8 (line " + std::to_string(decoding.BadLine) + ")";
        return false;
    }
    report.Replaced = decoding.Replaced;
    return ImportFrom(
        doc, port, hooks,
        [&ansi](std::uint64_t off, char* buf, std::size_t n) -> long long {
            if (off >= ansi.size())
                return 0;
            const std::size_t count = std::min<std::size_t>(n, ansi.size() - off);
            std::memcpy(buf, ansi.data() + off, count);
            return static_cast<long long>(count);
        },
        path, fileType, &report);
}

int SuggestedImportType(const std::string& path, char* separator) {
    const std::string ext = LowerExtension(path);
    TInputFile file;
    if (!file.Open(path, TInputFile::TOptions()))
        return ext == ".txt" ? 3 : 1;
    std::string bytes;
    std::string head;
    bool standard = true;
    {
        // Only what tells the two apart is kept: the first line, and
        // whether the bytes hold a CR and any UTF-8 beyond ASCII.
        constexpr std::size_t kPiece = 64 * 1024;
        std::string piece(kPiece, '\0');
        bool cr = false;
        bool high = false;
        for (std::uint64_t off = 0;;) {
            const long long got = file.ReadAt(off, piece.data(), piece.size());
            if (got <= 0)
                break;
            const std::string_view part(piece.data(), static_cast<std::size_t>(got));
            if (off == 0)
                head = part.substr(0, part.find_first_of("\r\n"));
            cr = cr || part.find('\r') != std::string_view::npos;
            high = high || std::any_of(part.begin(), part.end(),
                                       [](char c) { return static_cast<unsigned char>(c) > 127; });
            // Only a file with high bytes needs them all, to see it is UTF-8.
            if (high)
                bytes.append(part);
            off += static_cast<std::uint64_t>(got);
            if (off > kMaxWholeFile)
                break;
        }
        std::string ansi;
        standard = !cr || (high && Utf8ToAnsi(bytes, ansi).Valid);
    }
    const auto semicolons = std::count(head.begin(), head.end(), ';');
    const auto commas = std::count(head.begin(), head.end(), ',');
    if (!standard)
        return ext == ".txt" ? 3 : semicolons > commas ? 2 : 1;
    if (separator)
        *separator = semicolons > commas ? ';' : ',';
    return ext == ".tsv" || ext == ".tab" || ext == ".txt" ? ImportTsvType : ImportCsvType;
}

void ImportText(TDocument& doc, TUserPort& port, TMainHooks& hooks, TTextDialogState& state) {
    if (doc.Modified() && hooks.KeepUnsavedChanges())
        return;
    TFileDialogRequest request;
    request.Title = "Import";
    request.Filter = ImportFilter();
    request.FilterIndex = ValidType(state.FilterIndex, ImportFileTypeCount);
    request.DefaultExt = ImportFileTypes[request.FilterIndex - 1].DefaultExt;
    request.InitialDir = state.Folder;
    request.FileName = state.FileName;
    request.FileMustExist = true;
    const auto answer = port.OpenFileDialog(request);
    if (!answer || answer->Path.empty())
        return;
    const int type = ValidType(answer->FilterIndex, ImportFileTypeCount);
    state.FilterIndex = type;
    state.Folder = FolderOf(answer->Path);
    state.FileName = FileNameOf(answer->Path);
    ImportTextFile(doc, port, hooks, answer->Path, type);
}

namespace {
// Standard text: read twice over the bytes (code page 1252 by now). The
// first pass only measures and counts what does not fit; the second writes
// straight into the table's cells, which keep their storage.
class TStandardReader {
public:
    TStandardReader(std::string_view text, const TStandardTextOptions& options)
        : Text_(text), Options_(options) {
        for (unsigned char c :
             {static_cast<unsigned char>(options.Separator), static_cast<unsigned char>(kQuote),
              static_cast<unsigned char>(kCR), static_cast<unsigned char>(kLF)})
            Special_[c] = true;
    }

    // table null: measure only; else the table has Fields()+1 columns and
    // Records()+1 rows, and is filled.
    void Run(TImportReport& report, TCellTable* table) {
        Table_ = table;
        Field_ = 0;
        HaveNames_ = false;
        Records_ = 0;
        const char* p = Text_.data();
        const char* const end = p + Text_.size();
        while (p < end) {
            if (*p == kCR || *p == kLF) { // an empty line
                p = SkipLineEnd(p, end);
                continue;
            }
            if (Options_.Comment && *p == Options_.Comment) {
                while (p < end && *p != kCR && *p != kLF)
                    ++p;
                p = SkipLineEnd(p, end);
                continue;
            }
            p = ReadRecord(p, end);
            EndRecord(table ? nullptr : &report);
        }
        if (table) {
            if (!Options_.Header || !HaveNames_)
                for (std::size_t f = 0; f < Fields(); ++f)
                    table->CellForRewrite(static_cast<int>(f) + 1, 0) =
                        "Field " + std::to_string(f + 1);
            for (std::size_t r = Records_ + 1; r <= Records(); ++r) // no record at all
                for (std::size_t f = 0; f < Fields(); ++f)
                    table->CellForRewrite(static_cast<int>(f) + 1, static_cast<int>(r)).clear();
            return;
        }
        Measured_ = Records_;
        // Fields beyond the kept ones: their names, as far as known.
        for (std::size_t f = kMaxFields; f < Widest_; ++f) {
            ++report.FieldsLeftOut;
            if (report.LeftOutNames.size() < kNamesShown)
                report.LeftOutNames.push_back(f < ExtraNames_.size() && !ExtraNames_[f].empty()
                                                  ? ExtraNames_[f]
                                                  : "Field " + std::to_string(f + 1));
        }
    }

    std::size_t Fields() const { return std::clamp<std::size_t>(Widest_, 1, kMaxFields); }
    std::size_t Records() const { return std::max<std::size_t>(Measured_, 1); }

private:
    static constexpr std::size_t kNamesShown = 10;

    static const char* SkipLineEnd(const char* p, const char* end) {
        if (p < end && *p == kCR)
            ++p;
        if (p < end && *p == kLF)
            ++p;
        return p;
    }

    // One record from p on; returns where the next one starts.
    const char* ReadRecord(const char* p, const char* end) {
        Field_ = 0;
        RecordCut_ = 0;
        const char separator = Options_.Separator;
        for (;;) {
            std::string* cell = Target();
            if (cell)
                cell->clear();
            std::size_t length = 0;
            bool cut = false;
            auto put = [&](const char* from, const char* to) {
                const std::size_t room = kMaxCellText - length;
                std::size_t n = static_cast<std::size_t>(to - from);
                if (n > room) {
                    cut = true;
                    n = room;
                }
                if (cell)
                    cell->append(from, n);
                length += n;
            };
            if (p < end && *p == kQuote) {
                ++p;
                for (;;) { // inside quotes up to a quote not doubled
                    const char* q = static_cast<const char*>(
                        std::memchr(p, kQuote, static_cast<std::size_t>(end - p)));
                    if (!q) { // never closed: the rest of the file is the cell
                        put(p, end);
                        p = end;
                        break;
                    }
                    const bool doubled = q + 1 < end && q[1] == kQuote;
                    put(p, q + (doubled ? 1 : 0));
                    p = q + (doubled ? 2 : 1);
                    if (!doubled)
                        break;
                }
            }
            // Bare text, or what follows a closing quote, up to the field's end;
            // a quote there is text.
            const char* from = p;
            for (p = FindSpecial(p, end); p < end && *p == kQuote; p = FindSpecial(p + 1, end)) {
            }
            put(from, p);
            if (cut && Field_ < kMaxFields)
                ++RecordCut_;
            ++Field_;
            if (p < end && *p == separator) {
                ++p;
                continue;
            }
            return SkipLineEnd(p, end);
        }
    }

    // The first separator, quote, CR or LF from p on, or end.
    const char* FindSpecial(const char* p, const char* end) const {
#if defined(__SSE2__) || defined(_M_X64)
        const __m128i sep = _mm_set1_epi8(Options_.Separator);
        const __m128i quote = _mm_set1_epi8(kQuote);
        const __m128i cr = _mm_set1_epi8(kCR);
        const __m128i lf = _mm_set1_epi8(kLF);
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, sep), _mm_cmpeq_epi8(v, quote)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
            if (const int mask = _mm_movemask_epi8(hit))
                return p + std::countr_zero(static_cast<unsigned>(mask));
        }
#endif
        while (p < end && !Special_[static_cast<unsigned char>(*p)])
            ++p;
        return p;
    }

    bool NamesDone() const {
        return HaveNames_ || !Options_.Header;
    }

    // Where the current field goes: a cell of the table, a name beyond the
    // kept fields, or nowhere.
    std::string* Target() {
        if (!NamesDone()) {
            if (Field_ >= kMaxFields) {
                if (Table_ || Field_ >= kMaxFields + kNamesShown)
                    return nullptr;
                if (ExtraNames_.size() <= Field_)
                    ExtraNames_.resize(Field_ + 1);
                return &ExtraNames_[Field_];
            }
            return Table_ ? &Table_->CellForRewrite(static_cast<int>(Field_) + 1, 0) : nullptr;
        }
        if (!Table_ || Field_ >= kMaxFields || Records_ >= kMaxRecords)
            return nullptr;
        return &Table_->CellForRewrite(static_cast<int>(Field_) + 1,
                                       static_cast<int>(Records_) + 1);
    }

    // report null on the second pass, which only fills.
    void EndRecord(TImportReport* report) {
        Widest_ = std::max(Widest_, Field_);
        const bool names = !NamesDone();
        const bool kept = names || Records_ < kMaxRecords;
        if (Table_ && kept) { // the rest of a short row is empty
            const int row = names ? 0 : static_cast<int>(Records_) + 1;
            for (std::size_t f = Field_; f < Fields(); ++f)
                Table_->CellForRewrite(static_cast<int>(f) + 1, row) =
                    names ? "Field " + std::to_string(f + 1) : std::string();
        }
        // Texts cut in records left out do not count: the record is gone.
        if (report && kept)
            report->TextsCut += RecordCut_;
        if (names)
            HaveNames_ = true;
        else if (Records_ < kMaxRecords)
            ++Records_;
        else if (report)
            ++report->RecordsLeftOut;
    }

    std::string_view Text_;
    const TStandardTextOptions& Options_;
    bool Special_[256] = {};
    TCellTable* Table_ = nullptr;
    std::size_t Field_ = 0;
    std::size_t Widest_ = 0; // the most fields of any record, the names included
    std::size_t Records_ = 0;
    std::size_t Measured_ = 0;
    bool HaveNames_ = false;
    long long RecordCut_ = 0;
    std::vector<std::string> ExtraNames_;
};

void RefuseLosses(const TImportReport& report, std::string& refusal) {
    std::string text;
    for (const std::string& loss : ImportLosses(report))
        text += (text.empty() ? "" : "; ") + loss;
    refusal = text + " (--strict); nothing was written";
}
} // namespace

bool IsStandardImportType(int type) {
    return type == ImportCsvType || type == ImportTsvType;
}

TStandardTextOptions StandardTextDefaults(char separator) {
    TStandardTextOptions options;
    options.Separator = separator;
    return options;
}

std::vector<std::string> ImportLosses(const TImportReport& report) {
    std::vector<std::string> losses;
    auto count = [](long long n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (report.RecordsLeftOut > 0)
        losses.push_back(count(report.RecordsLeftOut, "record", "records") + " after the " +
                         std::to_string(kMaxRecords) + "th left out");
    if (report.FieldsLeftOut > 0) {
        std::string names;
        for (const std::string& name : report.LeftOutNames)
            names += (names.empty() ? "" : ", ") + name;
        if (report.FieldsLeftOut > static_cast<long long>(report.LeftOutNames.size()))
            names += ", ...";
        losses.push_back(count(report.FieldsLeftOut, "field", "fields") + " after the " +
                         std::to_string(kMaxFields) + "th left out: " + names);
    }
    if (report.TextsCut > 0)
        losses.push_back(count(report.TextsCut, "text", "texts") + " cut to " +
                         std::to_string(kMaxCellText) + " characters");
    if (report.Replaced > 0)
        losses.push_back(count(report.Replaced, "character", "characters") +
                         " that code page 1252 cannot hold became \"?\"");
    return losses;
}

bool ImportStandardBytes(TDocument& doc, TMainHooks& hooks, std::string_view bytes,
                         const std::string& path, const TStandardTextOptions& options,
                         TImportReport& report) {
    std::string ansi;
    std::string_view text = bytes;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (options.Utf8 && !ascii) {
        const TUtf8Decoding decoding = Utf8ToAnsi(bytes, ansi);
        if (!decoding.Valid) {
            report.Refusal = "not valid UTF-8 (line " + std::to_string(decoding.BadLine) +
                             "); --encoding cp1252 reads it as code page 1252";
            return false;
        }
        report.Replaced = decoding.Replaced;
        text = ansi;
    } else if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        text.remove_prefix(kUtf8Bom.size());
    }
    TStandardReader reader(text, options);
    reader.Run(report, nullptr);
    if (options.Strict && !ImportLosses(report).empty()) {
        RefuseLosses(report, report.Refusal);
        return false;
    }
    TCellTable& table = doc.Table;
    {
        TCellTable::TReplace replace(table);
        PrepareTable(table, static_cast<int>(reader.Fields()) + 1,
                     static_cast<int>(reader.Records()) + 1);
        reader.Run(report, &table);
    }
    FinishImportedDocument(doc, hooks, path);
    return true;
}

bool ImportStandardText(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                        const TStandardTextOptions& options, TImportReport& report) {
    TBusyPointer busy(port);
    std::string bytes;
    if (!ReadImportFile(port, path, bytes, report.Refusal))
        return false;
    return ImportStandardBytes(doc, hooks, bytes, path, options, report);
}

bool ImportStandardInEditor(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                            const std::string& path, int fileType, char separator) {
    TStandardTextOptions options =
        StandardTextDefaults(fileType == ImportTsvType ? '\t' : separator);
    TImportReport report;
    bool imported;
    {
        TBusyPointer busy(port);
        std::string bytes;
        if (!ReadImportFile(port, path, bytes, report.Refusal)) {
            if (!report.Refusal.empty())
                ShowError(port, ImportOpenErrorText);
            return false;
        }
        // Text from an older program is often code page 1252 itself.
        std::string ansi;
        options.Utf8 = Utf8ToAnsi(bytes, ansi).Valid;
        imported = ImportStandardBytes(doc, hooks, bytes, path, options, report);
    }
    if (!imported) {
        ShowError(port, ImportOpenErrorText);
        return false;
    }
    const std::vector<std::string> losses = ImportLosses(report);
    if (!losses.empty()) {
        std::string text = "Not all of the file fits the table:";
        for (const std::string& loss : losses)
            text += "\r" + loss + ".";
        port.MessageBox(text, "Information", TMsgIcon::Warning, TMsgButtons::Ok, TMsgResult::Ok);
    }
    return true;
}
