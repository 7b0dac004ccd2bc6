// Standard text in (quoted where needed, any line end), as other programs
// write it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "document/TableLimits.h"
#include "files/AnsiText.h"
#include "files/AtomicFile.h"
#include "files/InputFile.h"
#include "files/PathNames.h"
#include "textio/ImportSupport.h"
#include "textio/TextExchange.h"
#include "textio/TextGuess.h"
#include "textio/Utf8Text.h"

namespace {
// Standard text: read twice over the bytes (code page 1252 by now). The
// first pass only measures and counts what does not fit; the second writes
// straight into the table's cells, which keep their storage.
class TStandardReader {
public:
    TStandardReader(std::string_view text, const TStandardTextOptions& options)
        : Text_(text), Options_(options), Blanks_(options.Separator == kBlanks) {
        for (unsigned char c :
             {static_cast<unsigned char>(options.Separator), static_cast<unsigned char>(kQuote),
              static_cast<unsigned char>(kCR), static_cast<unsigned char>(kLF)})
            Special_[c] = true;
        if (Blanks_)
            Special_[static_cast<unsigned char>('\t')] = true;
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
        for (int skip = 0; skip < Options_.SkipLines && p < end; ++skip) {
            while (p < end && *p != kCR && *p != kLF)
                ++p;
            p = SkipLineEnd(p, end);
        }
        while (p < end) {
            if (Blanks_)
                while (p < end && IsBlank(*p))
                    ++p;
            if (p == end)
                break;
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
            if (!table && !Blanks_ && !Options_.Comment && NamesDone() && Records_ >= kMaxRecords) {
                if (const char* next = CountLeftOutRecords(p, end, report); next != p) {
                    p = next;
                    continue;
                }
            }
            p = ReadRecord(p, end);
            EndRecord(table ? nullptr : &report);
            if (table && NamesDone() && Records_ >= Records())
                break; // the rest was measured; nothing more is kept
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
        if (Blanks_) { // the fewest fields of a line is the table's; see ReadRecord
            Widest_ = Least_;
            RestFrom_ = Least_;
        }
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

    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

    bool IsSeparator(char c) const { return Blanks_ ? IsBlank(c) : c == Options_.Separator; }

    // Past a run of quotes, 8 at a time: a file of nothing but quotes
    // costs no more than any other.
    static const char* PastQuotes(const char* p, const char* end) {
        constexpr std::uint64_t kQuotes = 0x2222222222222222u;
        for (std::uint64_t w; end - p >= 8; p += 8) {
            std::memcpy(&w, p, 8);
            if (w != kQuotes)
                break;
        }
        while (p < end && *p == kQuote)
            ++p;
        return p;
    }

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
        RecordReplaced_ = 0;
        for (;;) {
            if (!Blanks_ && !Kept())
                p = SkipUnkeptFields(p, end);
            std::string* cell = Target();
            if (cell)
                cell->clear();
            std::size_t length = 0;
            bool cut = false;
            // A zero byte (a character the code page lacks, or a zero in
            // the file) becomes '?', counted only where it is kept.
            auto put = [&](const char* from, const char* to) {
                const std::size_t room = kMaxCellText - length;
                std::size_t n = static_cast<std::size_t>(to - from);
                if (n > room) {
                    cut = true;
                    n = room;
                }
                if (Field_ < kMaxFields && std::memchr(from, '\0', n))
                    RecordReplaced_ += std::count(from, from + n, '\0');
                if (cell) {
                    const std::size_t at = cell->size();
                    cell->append(from, n);
                    std::replace(cell->begin() + static_cast<std::ptrdiff_t>(at), cell->end(), '\0',
                                 '?');
                }
                length += n;
            };
            // Blank-separated columns: the last field takes the rest of a
            // longer line, blanks and all (a command line, "Mounted on").
            if (Blanks_ && RestFrom_ && Field_ + 1 == RestFrom_) {
                const char* lineEnd = p;
                while (lineEnd < end && *lineEnd != kCR && *lineEnd != kLF)
                    ++lineEnd;
                const char* last = lineEnd;
                while (last > p && IsBlank(last[-1]))
                    --last;
                if (std::find_if(p, last, IsBlank) != last) {
                    put(p, last);
                    if (cut && Field_ < kMaxFields)
                        ++RecordCut_;
                    ++Field_;
                    return SkipLineEnd(lineEnd, end);
                }
            }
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
                    // A run of k quotes is k / 2 quotes of text; an odd one
                    // closes the field with its last.
                    const char* run = PastQuotes(q, end);
                    const std::size_t k = static_cast<std::size_t>(run - q);
                    put(p, q);
                    put(q, q + k / 2);
                    p = run;
                    if (k % 2 == 1)
                        break;
                }
            }
            // Bare text, or what follows a closing quote, up to the field's end;
            // a quote there is text.
            const char* from = p;
            for (p = FindSpecial(p, end); p < end && *p == kQuote;
                 p = FindSpecial(PastQuotes(p, end), end)) {
            }
            put(from, p);
            if (cut && Field_ < kMaxFields)
                ++RecordCut_;
            ++Field_;
            if (p < end && IsSeparator(*p)) {
                ++p;
                if (Blanks_) {
                    while (p < end && IsBlank(*p))
                        ++p;
                    if (p == end || *p == kCR || *p == kLF) // trailing blanks end no field
                        return SkipLineEnd(p, end);
                }
                continue;
            }
            return SkipLineEnd(p, end);
        }
    }

    // Past the 5000th record only counting is left: records and their
    // fields, 16 bytes at a time while no quote comes. Returns where the
    // record it could not finish starts (p when none was counted).
    const char* CountLeftOutRecords(const char* p, const char* end, TImportReport& report) {
        const char* recordStart = p;
#if defined(__SSE2__) || defined(_M_X64)
        const __m128i sep = _mm_set1_epi8(Options_.Separator);
        const __m128i quote = _mm_set1_epi8(kQuote);
        const __m128i cr = _mm_set1_epi8(kCR);
        const __m128i lf = _mm_set1_epi8(kLF);
        std::size_t separators = 0;
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))
                break;
            unsigned seps = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sep)));
            unsigned ends = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
            while (ends) {
                const unsigned at = static_cast<unsigned>(std::countr_zero(ends));
                const unsigned before = (1u << at) - 1;
                separators += static_cast<std::size_t>(std::popcount(seps & before));
                seps &= ~before;
                if (p + at > recordStart) { // not an empty line, nor the LF of CR LF
                    Widest_ = std::max(Widest_, separators + 1);
                    ++report.RecordsLeftOut;
                }
                separators = 0;
                recordStart = p + at + 1;
                ends &= ends - 1;
            }
            separators += static_cast<std::size_t>(std::popcount(seps));
        }
#else
        (void)end;
        (void)report;
#endif
        return recordStart;
    }

    // Whether the current field is kept: in the table, or as a name said
    // among those left out.
    bool Kept() const {
        if (!NamesDone())
            return Field_ < kMaxFields + kNamesShown;
        return Field_ < kMaxFields && Records_ < kMaxRecords;
    }

    // From the start of a field no one keeps: counts the fields that end
    // before a quote that opens one, or the end of the record, 16 bytes at a
    // time while they hold no quote or line end; a line of millions of
    // fields, or millions of records past the 5000th, cost little.
    const char* SkipUnkeptFields(const char* p, const char* end) {
        const char separator = Options_.Separator;
        const char* fieldStart = p;
#if defined(__SSE2__) || defined(_M_X64)
        const __m128i sep = _mm_set1_epi8(separator);
        const __m128i quote = _mm_set1_epi8(kQuote);
        const __m128i cr = _mm_set1_epi8(kCR);
        const __m128i lf = _mm_set1_epi8(kLF);
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i other =
                _mm_or_si128(_mm_cmpeq_epi8(v, quote),
                             _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
            if (_mm_movemask_epi8(other))
                break;
            const unsigned seps = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sep)));
            if (seps) {
                Field_ += static_cast<std::size_t>(std::popcount(seps));
                fieldStart = p + 32 - std::countl_zero(seps);
            }
        }
#endif
        while (p < end) {
            const char c = *p;
            if (c == separator) {
                ++Field_;
                fieldStart = ++p;
            } else if (c == kCR || c == kLF || (c == kQuote && p == fieldStart)) {
                break;
            } else {
                ++p;
            }
        }
        return p; // the rest of the current field is read as usual
    }

    // The first separator, quote, CR or LF from p on, or end.
    const char* FindSpecial(const char* p, const char* end) const {
#if defined(__SSE2__) || defined(_M_X64)
        // Blanks and tabs both separate: byte by byte below.
        const char* const fastEnd = Blanks_ ? p : end;
        const __m128i sep = _mm_set1_epi8(Options_.Separator);
        const __m128i quote = _mm_set1_epi8(kQuote);
        const __m128i cr = _mm_set1_epi8(kCR);
        const __m128i lf = _mm_set1_epi8(kLF);
        for (; fastEnd - p >= 16; p += 16) {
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
        // The table's size is the first pass's; the second never writes past
        // it, even where the two could see a line apart (blank-separated
        // columns whose last field took the rest of a line with a quote).
        if (Table_ && Field_ >= Fields())
            return nullptr;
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
        if (!Table_ || Field_ >= kMaxFields || Records_ >= Records())
            return nullptr;
        return &Table_->CellForRewrite(static_cast<int>(Field_) + 1,
                                       static_cast<int>(Records_) + 1);
    }

    // report null on the second pass, which only fills.
    void EndRecord(TImportReport* report) {
        const bool names = !NamesDone();
        const bool kept = names || Records_ < (Table_ ? Records() : kMaxRecords);
        if (report) {
            Widest_ = std::max(Widest_, Field_);
            Least_ = Least_ ? std::min(Least_, Field_) : Field_;
            if (kept)
                report->Replaced += RecordReplaced_;
        }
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
    long long RecordReplaced_ = 0;
    const bool Blanks_;
    std::size_t Least_ = 0;    // blanks: the fewest fields of a line
    std::size_t RestFrom_ = 0; // blanks: the field that takes the rest of a line; 0 not yet known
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

bool ImportStandardBytes(TDocument& doc, TMainHooks& hooks, std::string& bytes,
                         const std::string& path, const TStandardTextOptions& options,
                         TImportReport& report) {
    std::string_view text = bytes;
    const bool utf16 = options.Utf16 || (options.Utf8 && HasUtf16Bom(bytes));
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (utf16 || (options.Utf8 && !ascii)) {
        long long badLine = 0;
        if (!DecodeToAnsiInPlace(bytes, utf16 ? TUnicodeForm::Utf16 : TUnicodeForm::Utf8,
                                 badLine)) {
            report.Refusal = utf16 ? "not valid UTF-16 (line " + std::to_string(badLine) + ")"
                                   : "not valid UTF-8 (line " + std::to_string(badLine) +
                                         "); --encoding cp1252 reads it as code page 1252";
            return false;
        }
        text = bytes;
    } else if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        text.remove_prefix(kUtf8Bom.size());
    }
    TStandardReader reader(text, options);
    if (options.Separator == kBlanks) {
        // Once to learn which field takes the rest of a line, then to
        // measure what is kept with that known.
        TImportReport first;
        reader.Run(first, nullptr);
    }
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
                ShowImportError(port, ImportOpenErrorText);
            return false;
        }
        // Text from an older program is often code page 1252 itself.
        options.Utf8 = (HasUtf16Bom(bytes) && bytes.size() % 2 == 0) || IsUtf8(bytes);
        imported = ImportStandardBytes(doc, hooks, bytes, path, options, report);
    }
    if (!imported) {
        ShowImportError(port, ImportOpenErrorText);
        return false;
    }
    ShowImportLosses(port, report);
    return true;
}

void ShowImportLosses(TUserPort& port, const TImportReport& report) {
    const std::vector<std::string> losses = ImportLosses(report);
    if (losses.empty())
        return;
    std::string text = "Not all of the file fits the table:";
    for (const std::string& loss : losses)
        text += "\r" + loss + ".";
    port.MessageBox(text, "Information", TMsgIcon::Warning, TMsgButtons::Ok, TMsgResult::Ok);
}
