#include "textio/TextGuess.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "document/Cp1252.h"
#include "document/TableLimits.h"

namespace {
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

std::string_view MarkOf(TTextCharset charset) {
    switch (charset) {
    case TTextCharset::Utf8:
        return kUtf8Mark;
    case TTextCharset::Utf16Le:
        return kUtf16LeMark;
    case TTextCharset::Utf16Be:
        return kUtf16BeMark;
    case TTextCharset::Cp1252:
        break;
    }
    return {};
}

// Strict UTF-8 throughout; a sequence cut by the end of a sample that is
// not the whole file counts as whole.
bool IsUtf8(std::string_view bytes, bool complete) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        char32_t ch;
        if (!DecodeUtf8(p, end, ch, TUtf8Mode::Strict))
            return !complete && end - p < 4;
    }
    return true;
}

// The sample as code page 1252 bytes, for looking at its structure: only
// the ASCII characters matter there.
std::string SampleText(std::string_view bytes, TTextCharset charset, bool bom) {
    if (bom)
        bytes.remove_prefix(MarkOf(charset).size());
    if (charset != TTextCharset::Utf16Le && charset != TTextCharset::Utf16Be)
        return std::string(bytes);
    const bool little = charset == TTextCharset::Utf16Le;
    std::string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned char a = static_cast<unsigned char>(bytes[i]);
        const unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
        const char32_t unit = little ? (b << 8 | a) : (a << 8 | b);
        const int c = unit >= 0xD800 && unit <= 0xDFFF ? -1 : UnicodeToCp1252(unit);
        text.push_back(c < 0 ? '?' : static_cast<char>(c));
    }
    return text;
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The records of a text under one separator, by RFC 4180 quoting.
struct TShape {
    std::vector<int> Counts; // fields of each record; empty lines left out
    // Every field is "text" with no quote or line break inside (for a tab,
    // no quote at all): as the editor's own export writes.
    bool EditorForm = true;
    bool CrLfOnly = true; // every line ends with CR LF
    bool AnyCrLf = false;
    // Blanks: records where fields stand apart by more than one blank (or
    // a tab), as in columns lined up.
    int WideApart = 0;
};

TShape ShapeOf(std::string_view text, char separator, bool complete) {
    TShape shape;
    const bool blanks = separator == kBlanks;
    auto isSeparator = [&](char c) { return blanks ? c == ' ' || c == '\t' : c == separator; };
    const std::size_t n = text.size();
    std::size_t p = 0;
    auto lineEnd = [&] { // p at CR or LF
        if (text[p] == '\r' && p + 1 < n && text[p + 1] == '\n') {
            shape.AnyCrLf = true;
            p += 2;
            return;
        }
        if (!(text[p] == '\r' && p + 1 == n && !complete))
            shape.CrLfOnly = false;
        ++p;
    };
    while (p < n) {
        if (blanks)
            while (p < n && (text[p] == ' ' || text[p] == '\t'))
                ++p;
        if (p == n)
            break;
        if (IsLineEnd(text[p])) { // an empty line
            lineEnd();
            continue;
        }
        int fields = 0;
        bool wide = false;
        bool cut = false; // the record runs past the end of the sample
        for (;;) {
            ++fields;
            bool editorField = false;
            if (text[p] == '"') {
                bool closed = false;
                bool plain = true; // no doubled quote, no line break inside
                for (std::size_t q = p + 1;;) {
                    const std::size_t e = text.find('"', q);
                    if (e == std::string_view::npos || (e + 1 == n && !complete))
                        break;
                    if (e + 1 < n && text[e + 1] == '"') {
                        plain = false;
                        q = e + 2;
                        continue;
                    }
                    if (text.substr(p + 1, e - p - 1).find_first_of("\r\n") !=
                        std::string_view::npos)
                        plain = false;
                    closed = true;
                    p = e + 1;
                    break;
                }
                if (!closed) {
                    cut = !complete;
                    p = n;
                    shape.EditorForm = false;
                    break;
                }
                editorField = plain && (p == n || isSeparator(text[p]) || IsLineEnd(text[p]));
            }
            while (p < n && !isSeparator(text[p]) && !IsLineEnd(text[p])) {
                if (text[p] == '"')
                    editorField = false;
                ++p;
            }
            if (!editorField && separator != '\t')
                shape.EditorForm = false;
            if (p < n && isSeparator(text[p])) {
                ++p;
                if (blanks) {
                    const std::size_t run = p - 1;
                    while (p < n && (text[p] == ' ' || text[p] == '\t'))
                        ++p;
                    wide = wide || p - run > 1 || text[run] == '\t';
                    if (p == n || IsLineEnd(text[p]))
                        break; // trailing blanks end no field
                }
                if (p < n)
                    continue;
                ++fields; // a separator last in the text: an empty field
            }
            break;
        }
        if (p == n && !complete && (cut || !shape.Counts.empty()))
            break; // the last record may go on past the sample
        shape.Counts.push_back(fields);
        shape.WideApart += wide;
        if (p == n) {
            if (complete)
                shape.CrLfOnly = false; // the export ends every line
            break;
        }
        lineEnd();
    }
    if (separator == '\t' && text.find('"') != std::string_view::npos)
        shape.EditorForm = false;
    return shape;
}

struct TCandidate {
    char Separator = ',';
    TShape Shape;
    int Mode = 0;  // the field count most records have (the larger on a tie)
    int Score = 0; // records with Mode fields
    int Least = 0, Most = 0;
    int Records = 0;
    int First = 0; // fields of the first record
};

TCandidate Measure(std::string_view text, char separator, bool complete) {
    TCandidate c;
    c.Separator = separator;
    c.Shape = ShapeOf(text, separator, complete);
    const std::vector<int>& counts = c.Shape.Counts;
    c.Records = static_cast<int>(counts.size());
    if (counts.empty())
        return c;
    std::map<int, int> tally;
    for (int n : counts)
        ++tally[n];
    for (const auto& [fields, times] : tally)
        if (times >= c.Score) {
            c.Score = times;
            c.Mode = fields;
        }
    c.Least = tally.begin()->first;
    c.Most = tally.rbegin()->first;
    c.First = counts.front();
    return c;
}

bool Separates(const TCandidate& c) {
    return c.Mode >= 2;
}

bool FullyRegular(const TCandidate& c) {
    return Separates(c) && c.Score == c.Records;
}

// Short records filled as standard text does, under a first record that
// has every field.
bool RegularBarShortRecords(const TCandidate& c) {
    return Separates(c) && c.First == c.Mode && c.Most == c.Mode && 2 * c.Score >= c.Records;
}

bool MostlyRegular(const TCandidate& c) {
    return Separates(c) && c.First == c.Mode && 10 * c.Score >= 9 * c.Records;
}

// Columns of blank-separated text (ps, df, a pretty-printed table): the
// fewest fields of a line is the table's, and a longer line's last field
// takes the rest of it. Columns they are when half the lines are lined up
// (not words of a sentence), and the first line (the names) has that many
// fields or half the others do.
bool BlankColumns(const TCandidate& c) {
    const std::vector<int>& counts = c.Shape.Counts;
    if (counts.empty() || c.Least < 2 || 2 * c.Shape.WideApart < c.Records)
        return false;
    const auto exact = std::count(counts.begin() + 1, counts.end(), c.Least);
    return c.First == c.Least || 2 * exact >= static_cast<long>(counts.size()) - 1;
}

std::string Range(const TCandidate& c) {
    return c.Least == c.Most ? std::to_string(c.Least)
                             : std::to_string(c.Least) + " to " + std::to_string(c.Most);
}

std::string UnsureText(std::vector<TCandidate> candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TCandidate& a, const TCandidate& b) {
                         if (Separates(a) != Separates(b))
                             return Separates(a);
                         return Separates(a) ? a.Score > b.Score : a.Most > b.Most;
                     });
    std::string text = "cannot tell the separator (";
    for (std::size_t i = 0; i < 2 && i < candidates.size(); ++i)
        text += i == 0 ? SeparatorName(candidates[i].Separator) + " gives " + Range(candidates[i]) +
                             " fields a record"
                       : ", " + SeparatorName(candidates[i].Separator) + " " + Range(candidates[i]);
    return text + ")";
}

// The one best of the candidates that pass, or none; tie tells two equally
// good.
const TCandidate* Best(const std::vector<TCandidate>& candidates, bool (*passes)(const TCandidate&),
                       bool& tie) {
    const TCandidate* best = nullptr;
    tie = false;
    for (const TCandidate& c : candidates) {
        if (!passes(c))
            continue;
        if (!best || c.Score > best->Score) {
            best = &c;
            tie = false;
        } else if (c.Score == best->Score) {
            tie = true;
        }
    }
    return best;
}

int EditorTypeOf(const TCandidate& c, bool complete) {
    const TShape& s = c.Shape;
    const int type = c.Separator == ',' ? 1 : c.Separator == ';' ? 2 : c.Separator == '\t' ? 3 : 0;
    if (!type || !s.EditorForm || !s.CrLfOnly || !s.AnyCrLf || c.Least != c.Most ||
        c.Most > kMaxFields || (complete && c.Records > kMaxRecords + 1))
        return 0;
    return type;
}

// Whether text is as the editor's tab export writes it: lines ended by
// CR LF (a line feed alone is a cell's), no quote, every line with the same
// number of tabs, at most 20 fields and 5001 lines.
bool TabExportForm(std::string_view text, bool complete) {
    if (text.find('"') != std::string_view::npos || text.find("\r\n") == std::string_view::npos)
        return false;
    long long lines = 0;
    long long tabs = -1;
    for (std::size_t p = 0; p < text.size();) {
        const std::size_t cr = text.find('\r', p);
        if (cr == std::string_view::npos)
            return !complete && lines > 0; // the sample ends within a line
        if (cr + 1 == text.size() && !complete)
            break;
        if (cr + 1 >= text.size() || text[cr + 1] != '\n')
            return false;
        const auto n = std::count(text.begin() + static_cast<std::ptrdiff_t>(p),
                                  text.begin() + static_cast<std::ptrdiff_t>(cr), '\t');
        if ((tabs >= 0 && n != tabs) || n < 1 || n >= kMaxFields)
            return false;
        tabs = n;
        ++lines;
        p = cr + 2;
    }
    return !complete || lines <= kMaxRecords + 1;
}

// Leading lines that start with '#', and where the rest begins.
int CommentLines(std::string_view text, std::size_t& rest) {
    int lines = 0;
    rest = 0;
    while (rest < text.size() && text[rest] == '#') {
        const std::size_t end = text.find_first_of("\r\n", rest);
        if (end == std::string_view::npos)
            return lines; // a comment as long as the sample: not one
        rest = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        ++lines;
    }
    return lines;
}
} // namespace

std::string SeparatorName(char separator) {
    switch (separator) {
    case ',':
        return "comma";
    case ';':
        return "semicolon";
    case '\t':
        return "tab";
    case '|':
        return "pipe";
    case ':':
        return "colon";
    case kBlanks:
        return "blanks";
    default:
        return std::string("'") + separator + "'";
    }
}

const char* CharsetName(TTextCharset charset) {
    switch (charset) {
    case TTextCharset::Utf8:
        return "UTF-8";
    case TTextCharset::Utf16Le:
        return "UTF-16LE";
    case TTextCharset::Utf16Be:
        return "UTF-16BE";
    case TTextCharset::Cp1252:
        break;
    }
    return "cp1252";
}

TTextGuess GuessText(std::string_view head, bool whole, const TTextChoices& given) {
    TTextGuess guess;
    const std::string_view sample = head.substr(0, kGuessSample);
    const bool complete = whole && head.size() <= kGuessSample;

    if (given.Charset) {
        guess.Charset = *given.Charset;
        const std::string_view mark = MarkOf(guess.Charset);
        guess.Bom = !mark.empty() && sample.substr(0, mark.size()) == mark;
    } else if (sample.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        guess.Charset = TTextCharset::Utf8;
        guess.Bom = true;
    } else if (sample.substr(0, 2) == kUtf16LeMark || sample.substr(0, 2) == kUtf16BeMark) {
        guess.Charset =
            sample.substr(0, 2) == kUtf16LeMark ? TTextCharset::Utf16Le : TTextCharset::Utf16Be;
        guess.Bom = true;
    } else {
        guess.Charset = IsUtf8(sample, complete) ? TTextCharset::Utf8 : TTextCharset::Cp1252;
    }
    const std::string text = SampleText(sample, guess.Charset, guess.Bom);
    guess.Header = given.Header.value_or(true);

    const std::size_t firstChar = text.find_first_not_of(" \t\r\n");
    guess.Layout = given.Layout.value_or(firstChar != std::string::npos && text[firstChar] == '{'
                                             ? TTextLayout::JsonLines
                                             : TTextLayout::Separated);
    if (guess.Layout == TTextLayout::JsonLines)
        return guess;

    std::size_t rest = 0;
    guess.CommentLines = CommentLines(text, rest);
    const std::string_view body = std::string_view(text).substr(rest);

    auto finish = [&](const TCandidate& chosen) {
        guess.Separator = chosen.Separator;
        // Leading '#' lines that all have the records' fields are records
        // themselves (a header such as "#id,name"), not comments.
        if (guess.CommentLines > 0 && Separates(chosen)) {
            const TShape comments =
                ShapeOf(std::string_view(text).substr(0, rest), chosen.Separator, true);
            if (std::all_of(comments.Counts.begin(), comments.Counts.end(),
                            [&](int n) { return n == chosen.Mode; }))
                guess.CommentLines = 0;
        }
        const int type = EditorTypeOf(chosen, complete);
        const bool editor = given.EditorQuoting.value_or(type != 0);
        const int own = chosen.Separator == ','    ? 1
                        : chosen.Separator == ';'  ? 2
                        : chosen.Separator == '\t' ? 3
                                                   : 0;
        guess.EditorType = editor && guess.CommentLines == 0 ? own : 0;
        return guess;
    };

    if (guess.CommentLines == 0 && given.Separator.value_or('\t') == '\t' &&
        given.EditorQuoting.value_or(true) && TabExportForm(body, complete)) {
        guess.Separator = '\t';
        guess.EditorType = 3;
        return guess;
    }
    if (given.Separator)
        return finish(Measure(body, *given.Separator, complete));

    std::vector<TCandidate> candidates;
    for (char separator : {',', ';', '\t', '|', ':'}) {
        if (!candidates.empty() && body.find(separator) == std::string_view::npos) {
            // Nowhere in the sample: one field a record, as the first
            // candidate's records go.
            TCandidate none;
            none.Separator = separator;
            none.Records = candidates.front().Records;
            none.Shape.Counts.assign(static_cast<std::size_t>(none.Records), 1);
            none.Mode = none.Least = none.Most = none.First = none.Records ? 1 : 0;
            none.Score = none.Records;
            candidates.push_back(std::move(none));
            continue;
        }
        candidates.push_back(Measure(body, separator, complete));
    }
    bool tie = false;
    if (const TCandidate* c = Best(candidates, FullyRegular, tie); c || tie) {
        if (tie)
            guess.Unsure = UnsureText(candidates);
        return finish(*c);
    }
    if (const TCandidate* c = Best(candidates, RegularBarShortRecords, tie); c && !tie)
        return finish(*c);
    const TCandidate blanks = Measure(body, kBlanks, complete);
    if (BlankColumns(blanks))
        return finish(blanks);
    if (const TCandidate* c = Best(candidates, MostlyRegular, tie); c && !tie)
        return finish(*c);
    if (std::none_of(candidates.begin(), candidates.end(), Separates))
        return finish(candidates.front()); // one field a record
    guess.Unsure = UnsureText(candidates);
    return finish(candidates.front());
}
