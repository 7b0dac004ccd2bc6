// The editor's own text types in: lines split by a scan of 64 bytes at a
// time, read in two passes (measure, then place straight into the cells).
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
#include "textio/ImportSupport.h"
#include "textio/TextExchange.h"
#include "textio/Utf8Text.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {
constexpr char kEndOfFile = 26;
constexpr qint64 kChunk = 64 * 1024;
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
        std::uint64_t ends = separators & ~inside;
        // In the last column each field goes over the one before: of a run
        // of them only the last two count (the last may end inside quotes).
        if (Col_ == LastCol_ && CountBits(ends) > 2) {
            const unsigned last = 63 - static_cast<unsigned>(std::countl_zero(ends));
            const std::uint64_t before = ends & ~(std::uint64_t{1} << last);
            const unsigned second = 63 - static_cast<unsigned>(std::countl_zero(before));
            StartField(base + second + 1);
            ends &= ~BitRange(0, second + 1);
        }
        for (; ends; ends &= ends - 1) {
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
// decoded: the bytes are a decoded text, whose zero bytes stand for the
// characters code page 1252 lacks; they become '?', counted in report.
bool ImportFrom(TDocument& doc, TUserPort& port, TMainHooks& hooks, const TReadAt& read,
                const std::string& path, int fileType, TImportReport* report,
                bool decoded = false) {
    const char separator =
        ImportFileTypes[ValidFileType(fileType, ImportFileTypeCount) - 1].Separator;
    TBusyPointer busy(port);
    // A file with any CR is read as the editor's own export writes it.
    const int withCR = HoldsCarriageReturn(read);
    if (withCR < 0) {
        ShowImportError(port, ImportReadErrorText);
        return false;
    }
    TLineSplitter splitter(separator, withCR ? kCR : kLF);

    TScanSink scan;
    if (!splitter.Run(read, scan)) {
        ShowImportError(port, ImportReadErrorText);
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
        ShowImportError(port, ImportReadErrorText);
        return false;
    }
    if (decoded)
        for (int r = 0; r < table.RowCount(); ++r)
            for (int c = 1; c < table.ColCount(); ++c)
                if (table.Cells(c, r).find('\0') != std::string::npos) {
                    std::string& cell = table.CellForRewrite(c, r);
                    if (report)
                        report->Replaced += std::count(cell.begin(), cell.end(), '\0');
                    std::replace(cell.begin(), cell.end(), '\0', '?');
                }
    replace.reset();
    FinishImportedDocument(doc, hooks, path);
    return true;
}

} // namespace

bool ImportTextFile(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                    int fileType, TImportReport* report) {
    if (IsStandardImportType(fileType))
        return ImportStandardInEditor(doc, port, hooks, path, fileType, ',');
    // Read once: a pipe or standard input is held whole, so that both
    // passes see the same bytes. No table comes from more than a text read
    // whole may hold, and a larger file would take seconds to be refused.
    TInputFile file;
    TInputFile::TOptions options;
    options.StreamLimit = kMaxWholeFile;
    if (!file.Open(path, options) || file.Size() > kMaxWholeFile) {
        if ((file.TooLarge() || file.Size() > kMaxWholeFile) && report)
            report->Refusal = "larger than " + std::to_string(kMaxWholeFile >> 20) + " MiB";
        else
            ShowImportError(port, ImportOpenErrorText);
        return false;
    }
    return ImportFrom(
        doc, port, hooks,
        [&file](std::uint64_t off, char* buf, std::size_t n) { return file.ReadAt(off, buf, n); },
        path, fileType, report);
}

bool ImportEditorText(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& ansi,
                      const std::string& path, int fileType, TImportReport& report) {
    return ImportFrom(
        doc, port, hooks,
        [&ansi](std::uint64_t off, char* buf, std::size_t n) -> long long {
            if (off >= ansi.size())
                return 0;
            const std::size_t count = std::min<std::size_t>(n, ansi.size() - off);
            std::memcpy(buf, ansi.data() + off, count);
            return static_cast<long long>(count);
        },
        path, fileType, &report, true);
}

bool ImportUtf8TextFile(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                        int fileType, TImportReport& report) {
    std::string text;
    if (!ReadImportFile(port, path, text, report.Refusal))
        return false;
    long long badLine = 0;
    if (!DecodeToAnsiInPlace(text, TUnicodeForm::Utf8, badLine)) {
        report.Refusal = "not valid UTF-8 (line " + std::to_string(badLine) + ")";
        return false;
    }
    return ImportEditorText(doc, port, hooks, text, path, fileType, report);
}
