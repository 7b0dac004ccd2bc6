/*
 * Reads the first table of an HTML text into rows of code page 1252 cells, and writes cell text as
 * HTML. ReadHtmlTable finds the opening table tag, then hands the text and tags after it, in their
 * order, to a TTableReader, which collects one cell at a time as UTF-8 and converts it when the
 * cell ends. White space and block breaks are held back until a character follows, so those at the
 * end of a cell vanish. Finish must come last, since it closes an open cell and row and moves the
 * block out.
 */
#include "document/HtmlTable.h"

#include <algorithm>
#include <vector>

#include "document/Cp1252.h"

namespace {

constexpr std::string_view kLineBreak = "\r\n";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Only text is folded, so lower must already be in lower case.
bool EqualsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (Lower(text[i]) != lower[i])
            return false;
    return true;
}

// Where the text at i starts with lower, letter case aside.
bool StartsWithLower(std::string_view text, std::size_t i, std::string_view lower) {
    return i + lower.size() <= text.size() && EqualsLower(text.substr(i, lower.size()), lower);
}

// Only places with a '<' are tried, so lower must begin with one.
std::size_t FindLower(std::string_view text, std::size_t from, std::string_view lower) {
    for (std::size_t i = text.find('<', from); i != std::string_view::npos;
         i = text.find('<', i + 1))
        if (StartsWithLower(text, i, lower))
            return i;
    return std::string_view::npos;
}

// Attributes points into the HTML text and is valid only as long as that text is.
struct TTag {
    std::string Name; // lower case
    bool Closing = false;
    std::string_view Attributes;
};

// The value of an attribute of a tag, or nothing.
std::optional<std::string_view> Attribute(std::string_view attrs, std::string_view lower) {
    std::size_t i = 0;
    const std::size_t n = attrs.size();
    while (i < n) {
        while (i < n && (IsSpace(attrs[i]) || attrs[i] == '/'))
            ++i;
        const std::size_t nameFrom = i;
        while (i < n && !IsSpace(attrs[i]) && attrs[i] != '=' && attrs[i] != '/')
            ++i;
        const std::string_view name = attrs.substr(nameFrom, i - nameFrom);
        while (i < n && IsSpace(attrs[i]))
            ++i;
        // An attribute without '=' yields an empty value, which differs from the nullopt of an
        // absent one.
        std::string_view value;
        if (i < n && attrs[i] == '=') {
            ++i;
            while (i < n && IsSpace(attrs[i]))
                ++i;
            if (i < n && (attrs[i] == '"' || attrs[i] == '\'')) {
                const char quote = attrs[i++];
                // Without a closing quote the value runs to the end. Then i lands one past n,
                // which the loop conditions allow for.
                const std::size_t end = std::min(attrs.find(quote, i), n);
                value = attrs.substr(i, end - i);
                i = end + 1;
            } else {
                const std::size_t from = i;
                while (i < n && !IsSpace(attrs[i]))
                    ++i;
                value = attrs.substr(from, i - from);
            }
        }
        if (!name.empty() && EqualsLower(name, lower))
            return value;
        if (name.empty() && i < n)
            ++i;
    }
    return std::nullopt;
}

// Reads a span between 1 and most. A missing attribute, an empty value, 0 or a value without
// leading digits gives 1, and reading stops at the first character that is no digit, so "2x" gives
// 2.
long long SpanOf(std::string_view attrs, std::string_view name, long long most) {
    const auto value = Attribute(attrs, name);
    if (!value)
        return 1;
    long long n = 0;
    std::size_t i = 0;
    while (i < value->size() && IsSpace((*value)[i]))
        ++i;
    // Capping after each digit keeps a long number from overflowing: with most = 1000, "5000" goes
    // 5, 50, 500, 1000.
    for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i)
        n = std::min(most, n * 10 + ((*value)[i] - '0'));
    return std::max(1LL, n);
}

bool KeepsWhiteSpace(std::string_view attrs) {
    const auto style = Attribute(attrs, "style");
    if (!style)
        return false;
    // Blanks are dropped and letters lowered first, so "White-Space: pre" is found too. The search
    // matches a beginning, so pre-wrap counts as well.
    std::string s;
    for (char c : *style)
        if (!IsSpace(c))
            s.push_back(Lower(c));
    return s.find("white-space:pre") != std::string::npos;
}

// The character an entity stands for, the text at i starting with '&';
// i moves past it. Nothing for what is no entity.
std::optional<char32_t> Entity(std::string_view text, std::size_t& i) {
    // The semicolon must be at most 12 bytes after the '&'; otherwise an ordinary ampersand could
    // swallow text up to some distant semicolon. On each failure i stays put, and the caller takes
    // the '&' as a plain character.
    const std::size_t semi = text.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 12)
        return std::nullopt;
    const std::string_view body = text.substr(i + 1, semi - i - 1);
    char32_t ch = 0;
    if (!body.empty() && body[0] == '#') {
        const bool hex = body.size() > 1 && Lower(body[1]) == 'x';
        std::size_t k = hex ? 2 : 1;
        if (k == body.size())
            return std::nullopt;
        for (; k < body.size(); ++k) {
            const char c = Lower(body[k]);
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else
                return std::nullopt;
            // The range is checked after each digit, so ch cannot overflow however many digits
            // follow. For "&#x41;" ch goes 4, then 0x41, the letter A.
            ch = ch * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            if (ch > 0x10FFFF)
                return std::nullopt;
        }
        // PutUtf8 must not be given a surrogate. U+FFFD has no byte in code page 1252, so it ends
        // up as '?' in the cell.
        if (ch == 0 || (ch >= 0xD800 && ch <= 0xDFFF))
            ch = 0xFFFD;
    } else {
        static constexpr struct {
            std::string_view Name;
            char32_t Ch;
        } kNames[] = {{"amp", '&'},      {"lt", '<'},       {"gt", '>'},        {"quot", '"'},
                      {"apos", '\''},    {"nbsp", 0xA0},    {"euro", 0x20AC},   {"copy", 0xA9},
                      {"reg", 0xAE},     {"deg", 0xB0},     {"hellip", 0x2026}, {"ndash", 0x2013},
                      {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019},  {"ldquo", 0x201C},
                      {"rdquo", 0x201D}, {"laquo", 0xAB},   {"raquo", 0xBB},    {"middot", 0xB7},
                      {"times", 0xD7},   {"shy", 0xAD}};
        // Names are compared with their letter case, so "&AMP;" is not recognised and stays as
        // text.
        const auto* found = std::find_if(std::begin(kNames), std::end(kNames),
                                         [&](const auto& e) { return e.Name == body; });
        if (found == std::end(kNames))
            return std::nullopt;
        ch = found->Ch;
    }
    i = semi + 1;
    return ch;
}

// Turns the table's tokens into cells.
class TTableReader {
public:
    TTableReader(std::size_t cellLimit, bool keepWhiteSpace)
        : CellLimit_(cellLimit), KeepWhiteSpace_(keepWhiteSpace) {}

    void Tag(const TTag& tag) {
        const std::string& name = tag.Name;
        if (name == "table") {
            // Depth_ starts at 1 because ReadHtmlTable has already consumed the outer opening tag.
            // The outer closing tag brings it to 0, which ends the reading.
            Depth_ += tag.Closing ? -1 : 1;
            if (Depth_ > 1 && InCell_)
                Space(' '); // an inner table's text joins the cell
            return;
        }
        // Rows and cells of an inner table must not end the outer cell, so they count as mere
        // blanks in its text.
        if (Depth_ > 1) {
            if (InCell_ && (name == "td" || name == "th" || name == "tr"))
                Space(' ');
            else if (InCell_)
                Inline(tag);
            return;
        }
        if (name == "tr") {
            // An opening tag ends the previous row as well, so rows without a closing tag are read
            // correctly. Cells work the same way below.
            EndRow();
            if (!tag.Closing)
                InRow_ = true;
        } else if (name == "td" || name == "th") {
            EndCell();
            if (!tag.Closing)
                StartCell(tag.Attributes);
        } else if (InCell_) {
            Inline(tag);
        }
    }

    void Text(std::string_view text) {
        if (!InCell_)
            return;
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '&') {
                if (const auto ch = Entity(text, i)) {
                    // A non-breaking blank is a blank that is not folded.
                    if (*ch == 0xA0)
                        Char(' ');
                    else {
                        // The bytes go through Char one by one. The first settles any pending
                        // blank or break, so nothing can slip in between the bytes of one
                        // character.
                        char bytes[4];
                        const char* end = PutUtf8(*ch, bytes);
                        for (const char* p = bytes; p < end; ++p)
                            Char(*p);
                    }
                    continue;
                }
            }
            ++i;
            if (KeepWhiteSpace_) {
                if (c == '\r' || c == '\n') {
                    // A carriage return with its line feed is one break, not two.
                    if (c == '\r' && i < text.size() && text[i] == '\n')
                        ++i;
                    LineBreak();
                } else {
                    Char(c);
                }
            } else if (IsSpace(c)) {
                Space(c);
            } else {
                Char(c);
            }
        }
    }

    TTextBlock Finish() {
        EndRow();
        return std::move(Block_);
    }

    bool Done() const { return Depth_ <= 0; }

private:
    void StartCell(std::string_view attrs) {
        // A cell outside any row opens one; without this EndRow would ignore it and the cell would
        // not be counted.
        if (!InRow_)
            InRow_ = true;
        InCell_ = true;
        Cell_.clear();
        // A break or blank still pending from the previous cell must not leak into this one.
        PendingSpace_ = PendingBreak_ = false;
        LoneTab_ = false;
        LineStart_ = true;
        ColSpan_ = SpanOf(attrs, "colspan", 1000);
        RowSpan_ = SpanOf(attrs, "rowspan", 65534);
    }

    // Tags inside a cell.
    void Inline(const TTag& tag) {
        const std::string& n = tag.Name;
        if (n == "br") {
            LineBreak();
        } else if (n == "p" || n == "div" || n == "li" || n == "ul" || n == "ol" ||
                   n == "blockquote" || n == "pre" ||
                   (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6')) {
            // A block element starts a new line only if the current one has text, and only once
            // more text follows. "<div>a</div><div>b</div>" thus gives a, one line break, b: the
            // closing and the next opening tag ask for the same break, and the last request is
            // dropped.
            if (!LineStart_)
                PendingBreak_ = true;
            PendingSpace_ = false;
        }
    }

    void Space(char c) {
        // A run of white space becomes one character. It stays a tab only when the run is a single
        // tab: "a", tab, "b" keeps the tab, while a tab with a blank beside it becomes a blank.
        if (!PendingSpace_) {
            PendingSpace_ = true;
            LoneTab_ = c == '\t';
        } else {
            LoneTab_ = false;
        }
    }

    void Char(char c) {
        // The break has to come before the blank: it sets LineStart_, which suppresses blanks at
        // the beginning of a line.
        if (PendingBreak_) {
            Put(kLineBreak);
            PendingBreak_ = false;
            PendingSpace_ = false;
            LineStart_ = true;
        }
        if (PendingSpace_ && !LineStart_)
            Put(LoneTab_ ? "\t" : " ");
        PendingSpace_ = false;
        Put(std::string_view(&c, 1));
        LineStart_ = false;
    }

    void LineBreak() {
        // Dropping the pending blank removes white space at the end of the line.
        PendingSpace_ = PendingBreak_ = false;
        Put(kLineBreak);
        LineStart_ = true;
    }

    // A UTF-8 character takes at most 4 bytes, so this bound holds the whole limit, plus a final
    // line break that EndCell may take off again. It also keeps an oversized cell from using
    // memory without end.
    void Put(std::string_view bytes) {
        // Enough UTF-8 for cellLimit characters; the rest is not kept.
        if (Cell_.size() < 4 * CellLimit_ + kLineBreak.size())
            Cell_.append(bytes);
    }

    void EndCell() {
        // Both Tag and EndRow call this without knowing whether a cell is open; a second call does
        // nothing.
        if (!InCell_)
            return;
        InCell_ = false;
        std::string_view text = Cell_;
        // One line break at the end shows no line of its own, so one is removed.
        // AppendHtmlCellText writes an extra <br> for the same reason.
        if (text.size() >= kLineBreak.size() && text.substr(text.size() - 2) == kLineBreak)
            text.remove_suffix(kLineBreak.size());
        // Columns still held by a cell of a row above are skipped.
        while (Col_ < kMaxFields && Col_ < static_cast<long long>(Held_.size()) && Held_[Col_] > 0)
            ++Col_;
        if (Keep() && Col_ < kMaxFields) {
            auto& row = Row();
            // Fills the columns skipped above with empty cells. If A spans two rows and B stands
            // beside it, the next row's only cell C finds column 0 held, moves to column 1, and
            // the row becomes "", "C".
            row.resize(std::min<long long>(Col_, kMaxFields));
            std::string cell = Utf8ToCp1252(text.substr(0, 4 * CellLimit_));
            if (cell.size() > CellLimit_)
                cell.resize(CellLimit_);
            row.push_back(std::move(cell));
        }
        // The count includes the current row, which EndRow takes off again. Stopping at kMaxFields
        // bounds Held_, whatever spans the text claims.
        for (long long k = Col_; k < Col_ + ColSpan_ && k < kMaxFields; ++k) {
            if (k >= static_cast<long long>(Held_.size()))
                Held_.resize(k + 1, 0);
            Held_[k] = std::max(Held_[k], RowSpan_);
        }
        // Col_ runs on past kMaxFields, so that the width also counts cells that are not kept.
        Col_ += ColSpan_;
        Width_ = std::max(Width_, Col_);
    }

    void EndRow() {
        EndCell();
        if (!InRow_)
            return;
        InRow_ = false;
        // Columns held from above may lie to the right of the row's last cell and still belong to
        // its width. This has to happen before the counts go down, or a span's last row would come
        // out too short.
        for (std::size_t k = 0; k < Held_.size(); ++k) {
            if (Held_[k] > 0)
                Width_ = std::max(Width_, static_cast<long long>(k) + 1);
        }
        // Row() adds an entry even when the row had no cells. Rows therefore keeps step with
        // Height until kMaxRecords is reached, which PasteBlock relies on when it indexes the
        // rows.
        if (Keep()) {
            auto& row = Row();
            row.resize(std::min<long long>(Width_, kMaxFields));
        }
        for (long long& held : Held_)
            held = std::max(0LL, held - 1);
        Block_.Width = std::max(Block_.Width, Width_);
        ++Block_.Height;
        Col_ = 0;
        Width_ = 0;
        RowOpen_ = false;
    }

    // Height counts finished rows, so during a row it is that row's index; EndRow must ask before
    // raising it.
    bool Keep() const { return Block_.Height < kMaxRecords; }

    std::vector<std::string>& Row() {
        // The entry is made on first use, by the first kept cell or at the latest by EndRow, and
        // RowOpen_ prevents a second one for the same row.
        if (!RowOpen_) {
            Block_.Rows.emplace_back();
            RowOpen_ = true;
        }
        return Block_.Rows.back();
    }

    const std::size_t CellLimit_;
    const bool KeepWhiteSpace_;
    int Depth_ = 1;
    TTextBlock Block_;
    bool InRow_ = false, RowOpen_ = false, InCell_ = false;
    long long Col_ = 0, Width_ = 0; // of the row being read
    std::vector<long long> Held_;   // rows each column is still held by a span
    long long ColSpan_ = 1, RowSpan_ = 1;
    std::string Cell_; // UTF-8
    bool PendingSpace_ = false, LoneTab_ = false, PendingBreak_ = false, LineStart_ = true;
};

// Reads a tag from '<' at i; i moves past its '>'.
TTag ReadTag(std::string_view html, std::size_t& i) {
    TTag tag;
    std::size_t k = i + 1;
    if (k < html.size() && html[k] == '/') {
        tag.Closing = true;
        ++k;
    }
    while (k < html.size() && IsNameChar(html[k]))
        tag.Name.push_back(Lower(html[k++]));
    const std::size_t attrsFrom = k;
    // A '>' inside a quoted value does not end the tag, as in title="a>b". A quote mark counts as
    // opening only right after '=', so a stray apostrophe elsewhere cannot hide the end of the
    // tag.
    char quote = 0;
    while (k < html.size() && (quote || html[k] != '>')) {
        if (quote && html[k] == quote)
            quote = 0;
        else if (!quote && (html[k] == '"' || html[k] == '\'') && k > 0 && html[k - 1] == '=')
            quote = html[k];
        ++k;
    }
    tag.Attributes = html.substr(attrsFrom, k - attrsFrom);
    // A tag that is cut off ends with the text, so i does not pass its size.
    i = std::min(k + 1, html.size());
    return tag;
}

// Past what holds no cells: comments, declarations, scripts and styles.
// True when i was at such a thing.
bool SkipNonText(std::string_view html, std::size_t& i) {
    // Comments are tested before the general "<!" case, since a comment may contain a '>' that
    // would end it too early.
    if (StartsWithLower(html, i, "<!--")) {
        const std::size_t end = html.find("-->", i + 4);
        i = end == std::string_view::npos ? html.size() : end + 3;
        return true;
    }
    if (StartsWithLower(html, i, "<!") || StartsWithLower(html, i, "<?")) {
        const std::size_t end = html.find('>', i);
        i = end == std::string_view::npos ? html.size() : end + 1;
        return true;
    }
    for (std::string_view raw : {std::string_view("script"), std::string_view("style")}) {
        // The character after the name must not continue it, so a tag such as "<scripts>" is not
        // taken for a script.
        if (StartsWithLower(html, i + 1, raw) && i + 1 + raw.size() < html.size() &&
            !IsNameChar(html[i + 1 + raw.size()])) {
            const std::size_t end = FindLower(html, i + 1, std::string("</").append(raw));
            if (end == std::string_view::npos) {
                i = html.size();
                return true;
            }
            // ReadTag is called only to move i past the closing tag; its result is not needed.
            i = end;
            ReadTag(html, i);
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<TTextBlock> ReadHtmlTable(std::string_view html, std::size_t cellLimit) {
    // The first <table> tag outside comments, scripts and styles.
    std::size_t i = 0;
    std::optional<TTag> table;
    while (!table) {
        i = html.find('<', i);
        if (i == std::string_view::npos)
            return std::nullopt;
        if (SkipNonText(html, i))
            continue;
        TTag tag = ReadTag(html, i);
        if (!tag.Closing && tag.Name == "table")
            table = std::move(tag);
    }
    // Only the style of the table tag itself decides about white space; styles of rows and cells
    // are not looked at.
    TTableReader reader(cellLimit, KeepsWhiteSpace(table->Attributes));
    while (i < html.size() && !reader.Done()) {
        const std::size_t lt = std::min(html.find('<', i), html.size());
        // The text goes in before the tag that follows it, because that tag may end the cell the
        // text belongs to.
        reader.Text(html.substr(i, lt - i));
        i = lt;
        if (i == html.size() || SkipNonText(html, i))
            continue;
        reader.Tag(ReadTag(html, i));
    }
    TTextBlock block = reader.Finish();
    // A table without rows, or whose rows have no cells, counts as no table.
    if (block.Height == 0 || block.Width == 0)
        return std::nullopt;
    return block;
}

void AppendHtmlCellText(std::string& out, std::string_view utf8) {
    const std::size_t n = utf8.size();
    auto isGap = [&](std::size_t k) { // a blank, a tab or a line break
        const char c = utf8[k];
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = utf8[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
        case '\n':
            out += "<br>";
            if (c == '\r' && i + 1 < n && utf8[i + 1] == '\n')
                ++i; // one line break
            break;
        case ' ':
            // Only a lone blank between two other characters survives folding.
            if (i > 0 && i + 1 < n && !isGap(i - 1) && !isGap(i + 1))
                out.push_back(' ');
            else
                out += "&nbsp;";
            break;
        // Tabs pass unchanged, as do the bytes of longer UTF-8 characters, none of which equals an
        // ASCII character tested above.
        default:
            out.push_back(c);
        }
    }
    // A line break at the very end shows no line of its own without a second.
    if (n > 0 && (utf8[n - 1] == '\r' || utf8[n - 1] == '\n'))
        out += "<br>";
}

bool SameButBlanks(std::string_view a, std::string_view b) {
    // Both texts as words: blanks folded, none at a line's ends, one kind
    // of line break.
    auto fold = [](std::string_view s) {
        std::string out;
        bool blank = false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            // 0xA0 is the non-breaking blank in code page 1252, so both texts must be in that
            // encoding; in UTF-8 the same byte can be part of another character.
            if (c == ' ' || c == '\xA0') {
                blank = true;
                continue;
            }
            if (c == '\r' || c == '\n') {
                if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                    ++i;
                while (!out.empty() && out.back() == ' ')
                    out.pop_back();
                out.push_back('\n');
                blank = false;
                continue;
            }
            // A blank is written only when a character follows it on the same line, so " a  b "
            // folds to "a b". Tabs are not folded and must match.
            if (blank && !out.empty() && out.back() != '\n')
                out.push_back(' ');
            blank = false;
            out.push_back(c);
        }
        return out;
    };
    return fold(a) == fold(b);
}
