#include "print/PdfWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Positions closer than this to where the advances put a glyph are left
// alone; in device pixels (at 1200 dpi, a 600000th of an inch).
constexpr double kPlaced = 0.002;

std::uint16_t U16(const std::string& s, std::size_t at) {
    if (at + 2 > s.size())
        return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) << 8 |
                                      static_cast<unsigned char>(s[at + 1]));
}
std::int16_t I16(const std::string& s, std::size_t at) {
    return static_cast<std::int16_t>(U16(s, at));
}
std::uint32_t U32(const std::string& s, std::size_t at) {
    return std::uint32_t{U16(s, at)} << 16 | U16(s, at + 2);
}
void PutU16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v >> 8 & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}
void PutU32(std::string& s, std::size_t at, std::uint32_t v) {
    PutU16(s, at, v >> 16);
    PutU16(s, at + 2, v & 0xFFFF);
}
void AppendU16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
void AppendU32(std::string& s, std::uint32_t v) {
    AppendU16(s, v >> 16);
    AppendU16(s, v & 0xFFFF);
}

// A number as a PDF wants it: fixed point, no trailing zeros.
void AppendNumber(std::string& out, double v, int decimals) {
    char buf[64];
    char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
    if (decimals > 0) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0')
        out += '0';
    else
        out.append(buf, end);
}
double Rounded(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}
void AppendInt(std::string& out, long long v) {
    out += std::to_string(v);
}
void AppendHex4(std::string& out, std::uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    const char hex[4] = {digits[v >> 12 & 15], digits[v >> 8 & 15], digits[v >> 4 & 15],
                         digits[v & 15]};
    out.append(hex, 4);
}
// A character as UTF-16 hex digits, as ToUnicode maps want it.
void AppendUtf16Hex(std::string& out, char32_t c) {
    if (c < 0x10000) {
        AppendHex4(out, c);
        return;
    }
    c -= 0x10000;
    AppendHex4(out, 0xD800 + (c >> 10));
    AppendHex4(out, 0xDC00 + (c & 0x3FF));
}
// A text string of the document information: UTF-16 with its mark.
std::string TextString(const QString& text) {
    std::string out = "<FEFF";
    for (const QChar c : text)
        AppendHex4(out, c.unicode());
    return out + '>';
}

std::string Deflate(const std::string& data) {
    QByteArray packed = qCompress(reinterpret_cast<const uchar*>(data.data()),
                                  static_cast<qsizetype>(data.size()), 6);
    if (packed.size() <= 4)
        return std::string();
    packed.remove(0, 4); // qCompress puts the length before zlib's stream
    return std::string(packed.constData(), static_cast<std::size_t>(packed.size()));
}

std::uint32_t TableChecksum(const std::string& data) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < data.size() ? static_cast<unsigned char>(data[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// A PDF name from a font's PostScript name: printable ASCII without the
// characters that end or escape a name.
std::string NameOf(const std::string& raw) {
    std::string name;
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (c > 0x20 && c < 0x7F && !std::strchr("()<>[]{}/%#", c))
            name += ch;
    }
    return name.empty() ? std::string("Font") : name.substr(0, 63);
}

// The PostScript name (name id 6) of a face's name table.
std::string PostScriptName(const std::string& table) {
    const std::size_t count = U16(table, 2);
    const std::size_t strings = U16(table, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t rec = 6 + 12 * i;
        if (rec + 12 > table.size())
            break;
        const unsigned platform = U16(table, rec), id = U16(table, rec + 6);
        const std::size_t length = U16(table, rec + 8), at = strings + U16(table, rec + 10);
        if (id != 6 || at + length > table.size())
            continue;
        std::string name;
        if (platform == 0 || platform == 3) { // UTF-16, of which only ASCII is kept
            for (std::size_t k = 0; k + 1 < length; k += 2)
                if (U16(table, at + k) < 0x80)
                    name += static_cast<char>(U16(table, at + k));
        } else {
            name = table.substr(at, length);
        }
        if (!name.empty())
            return name;
    }
    return std::string();
}

// The name tag of face index's subset: six capitals.
std::string SubsetTag(std::size_t index) {
    std::string tag = "VLMAAA";
    for (std::size_t k = 5; k >= 3 && index > 0; --k, index /= 26)
        tag[k] = static_cast<char>('A' + index % 26);
    return tag + '+';
}

} // namespace

struct TPdfWriter::TFace {
    std::string Key;
    std::string Head, Hhea, Maxp, Hmtx, Glyf, Cvt, Fpgm, Prep, Os2, Name;
    std::vector<std::uint32_t> Loca; // glyph count + 1 offsets into Glyf
    unsigned Glyphs = 0, UnitsPerEm = 0, HMetrics = 0;
    std::string PsName;
    std::vector<char> Used;
    std::vector<char32_t> Unicode;
    TReverseMap Reverse;

    // In whole thousandths of the em.
    int Width(unsigned glyph) const {
        const unsigned entry = glyph < HMetrics ? glyph : HMetrics - 1;
        return static_cast<int>(std::lround(U16(Hmtx, 4 * entry) * 1000.0 / UnitsPerEm));
    }
    std::string FontFile() const;
};

struct TPdfWriter::TPage {
    std::string Content;
    int Font = -1; // the face and size the content last chose
    double Size = 0;
};

// Packs the finished pages on other threads while the next ones are written.
struct TPdfWriter::TPacker {
    std::mutex Lock;
    std::condition_variable Wake, Packed;
    std::deque<std::size_t> Todo; // pages written, not yet taken
    std::vector<std::string> Streams;
    std::size_t Busy = 0; // pages taken, not yet packed
    bool Closing = false;
    bool Failed = false; // a page could not be packed
    std::vector<std::thread> Workers;

    // One core stays with the writing.
    const unsigned MaxWorkers = std::clamp(std::thread::hardware_concurrency(), 2u, 9u) - 1;

    ~TPacker() {
        {
            const std::lock_guard<std::mutex> hold(Lock);
            Closing = true;
            Todo.clear();
        }
        Wake.notify_all();
        for (std::thread& t : Workers)
            t.join();
    }
    void Add(std::string content) {
        {
            const std::lock_guard<std::mutex> hold(Lock);
            Todo.push_back(Streams.size());
            Streams.push_back(std::move(content));
        }
        // A worker more for each page while there are fewer than cores, so
        // that a short print starts no more threads than it has pages.
        if (Workers.size() < MaxWorkers)
            Workers.emplace_back([this] { Work(); });
        Wake.notify_one();
    }
    // Every stream added, packed; none when one could not be.
    std::vector<std::string> Take() {
        std::unique_lock<std::mutex> hold(Lock);
        Packed.wait(hold, [this] { return Todo.empty() && Busy == 0; });
        if (Failed)
            return {};
        return std::move(Streams);
    }

private:
    void Work() {
        std::unique_lock<std::mutex> hold(Lock);
        for (;;) {
            Wake.wait(hold, [this] { return Closing || !Todo.empty(); });
            if (Closing)
                return;
            const std::size_t page = Todo.front();
            Todo.pop_front();
            ++Busy;
            std::string content = std::move(Streams[page]);
            hold.unlock();
            std::string packed;
            try {
                packed = Deflate(content);
            } catch (const std::bad_alloc&) {
                // Left empty: Finish then gives no file rather than a blank page.
            }
            hold.lock();
            Failed = Failed || packed.empty();
            Streams[page] = std::move(packed);
            --Busy;
            if (Todo.empty() && Busy == 0)
                Packed.notify_all();
        }
    }
};

TPdfWriter::TPdfWriter(TSetup setup)
    : Setup_(std::move(setup)), Packer_(std::make_unique<TPacker>()) {}
TPdfWriter::~TPdfWriter() = default;

int TPdfWriter::FindFace(const std::string& key) const {
    for (std::size_t i = 0; i < Faces_.size(); ++i)
        if (Faces_[i].Key == key)
            return static_cast<int>(i);
    return -1;
}

int TPdfWriter::AddFace(const std::string& key, const TTableReader& table, TReverseMap reverse) {
    TFace f;
    f.Key = key;
    f.Head = table("head");
    f.Hhea = table("hhea");
    f.Maxp = table("maxp");
    f.Hmtx = table("hmtx");
    f.Glyf = table("glyf");
    const std::string loca = table("loca");
    if (f.Head.size() < 54 || f.Hhea.size() < 36 || f.Maxp.size() < 6 || f.Glyf.empty() ||
        loca.empty())
        return -1; // no TrueType outlines (a CFF face, a bitmap face)
    // The tables of a variable face hold its default instance only, not the
    // weight it is drawn in.
    if (!table("fvar").empty())
        return -1;
    f.Os2 = table("OS/2");
    // Embedding restricted (bit 1 alone of the licence bits) or bitmaps only.
    const unsigned fsType = f.Os2.size() >= 10 ? U16(f.Os2, 8) : 0;
    if ((fsType & 0x000F) == 0x0002 || (fsType & 0x0200) != 0)
        return -1;
    f.UnitsPerEm = U16(f.Head, 18);
    f.Glyphs = U16(f.Maxp, 4);
    f.HMetrics = U16(f.Hhea, 34);
    const int locaFormat = I16(f.Head, 50);
    if (f.UnitsPerEm < 16 || f.UnitsPerEm > 16384 || f.Glyphs == 0 || f.HMetrics == 0 ||
        f.HMetrics > f.Glyphs || f.Hmtx.size() < 4u * f.HMetrics || (locaFormat & ~1) != 0 ||
        loca.size() < (f.Glyphs + 1u) * (locaFormat ? 4u : 2u))
        return -1;
    f.Loca.resize(f.Glyphs + 1u);
    for (unsigned g = 0; g <= f.Glyphs; ++g) {
        f.Loca[g] = locaFormat ? U32(loca, 4u * g) : 2u * U16(loca, 2u * g);
        if (f.Loca[g] > f.Glyf.size() || (g > 0 && f.Loca[g] < f.Loca[g - 1]))
            return -1;
    }
    f.Cvt = table("cvt ");
    f.Fpgm = table("fpgm");
    f.Prep = table("prep");
    f.Name = table("name");
    f.PsName = NameOf(PostScriptName(f.Name));
    f.Used.assign(f.Glyphs, 0);
    f.Used[0] = 1; // .notdef, which every TrueType font needs
    f.Unicode.assign(f.Glyphs, 0);
    f.Reverse = std::move(reverse);
    Faces_.push_back(std::move(f));
    return static_cast<int>(Faces_.size()) - 1;
}

// The face's TrueType file with the outlines of its used glyphs only; the
// glyph ids stay, so the document's glyph strings need no mapping.
std::string TPdfWriter::TFace::FontFile() const {
    std::vector<char> keep = Used;
    std::vector<unsigned> todo;
    for (unsigned g = 0; g < Glyphs; ++g)
        if (keep[g])
            todo.push_back(g);
    // A composite glyph is drawn from others, which must come along.
    while (!todo.empty()) {
        const unsigned g = todo.back();
        todo.pop_back();
        const std::size_t start = Loca[g], end = Loca[g + 1];
        if (end - start < 10 || I16(Glyf, start) >= 0)
            continue;
        std::size_t at = start + 10;
        for (;;) {
            if (at + 4 > end)
                break;
            const unsigned flags = U16(Glyf, at), part = U16(Glyf, at + 2);
            if (part < Glyphs && !keep[part]) {
                keep[part] = 1;
                todo.push_back(part);
            }
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020))
                break;
        }
    }
    std::string glyf, loca;
    for (unsigned g = 0; g < Glyphs; ++g) {
        AppendU32(loca, static_cast<std::uint32_t>(glyf.size()));
        if (keep[g]) {
            glyf.append(Glyf, Loca[g], Loca[g + 1] - Loca[g]);
            glyf.resize((glyf.size() + 3) & ~std::size_t{3}, '\0');
        }
    }
    AppendU32(loca, static_cast<std::uint32_t>(glyf.size()));
    std::string head = Head;
    PutU32(head, 8, 0);  // the file's checksum, set below
    PutU16(head, 50, 1); // long offsets in loca

    // In the order of their tags, as the table directory wants them.
    const std::pair<const char*, const std::string*> all[] = {
        {"OS/2", &Os2},  {"cvt ", &Cvt},  {"fpgm", &Fpgm}, {"glyf", &glyf},
        {"head", &head}, {"hhea", &Hhea}, {"hmtx", &Hmtx}, {"loca", &loca},
        {"maxp", &Maxp}, {"name", &Name}, {"prep", &Prep}};
    std::vector<std::pair<const char*, const std::string*>> tables;
    // The outlines stay even when every glyph drawn is blank (spaces only):
    // a TrueType file must have them.
    for (const auto& t : all)
        if (!t.second->empty() || t.second == &glyf)
            tables.push_back(t);
    const auto count = static_cast<unsigned>(tables.size());
    unsigned power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    std::string file;
    AppendU32(file, 0x00010000);
    AppendU16(file, count);
    AppendU16(file, power * 16);
    AppendU16(file, log);
    AppendU16(file, count * 16 - power * 16);
    std::size_t offset = 12 + 16 * tables.size();
    for (const auto& [tag, data] : tables) {
        file.append(tag, 4);
        AppendU32(file, TableChecksum(*data));
        AppendU32(file, static_cast<std::uint32_t>(offset));
        AppendU32(file, static_cast<std::uint32_t>(data->size()));
        offset += (data->size() + 3) & ~std::size_t{3};
    }
    std::size_t headAt = 0;
    for (const auto& [tag, data] : tables) {
        if (data == &head)
            headAt = file.size();
        file += *data;
        file.resize((file.size() + 3) & ~std::size_t{3}, '\0');
    }
    PutU32(file, headAt + 8, 0xB1B0AFBAu - TableChecksum(file));
    return file;
}

void TPdfWriter::EndPage() {
    if (!Pages_.empty() && !Pages_.back().Content.empty()) {
        Pages_.back().Content += "ET\nQ\n";
        Packer_->Add(std::move(Pages_.back().Content));
        Pages_.back().Content.clear();
    }
}

void TPdfWriter::NewPage() {
    EndPage();
    Pages_.emplace_back();
    std::string& out = Pages_.back().Content;
    // Device pixels from the drawing area's top left, y downward.
    const double scale = 72.0 / Setup_.Resolution;
    out += "q\n";
    AppendNumber(out, scale, 9);
    out += " 0 0 ";
    AppendNumber(out, -scale, 9);
    out += ' ';
    AppendNumber(out, Setup_.OriginX, 6);
    out += ' ';
    AppendNumber(out, Setup_.PageHeight - Setup_.OriginY, 6);
    out += " cm\nBT\n";
}

void TPdfWriter::AddText(int face, double size, const std::vector<TGlyph>& glyphs) {
    if (glyphs.empty() || face < 0 || face >= static_cast<int>(Faces_.size()) || size <= 0)
        return;
    if (Pages_.empty())
        NewPage();
    TFace& f = Faces_[face];
    TPage& page = Pages_.back();
    std::string& out = page.Content;
    if (page.Font != face || page.Size != size) {
        out += "/F";
        AppendInt(out, face + 1);
        out += ' ';
        AppendNumber(out, size, 6);
        out += " Tf\n";
        page.Font = face;
        page.Size = size;
    }
    double lineY = 0, pen = 0;
    bool open = false;
    for (const TGlyph& g : glyphs) {
        const unsigned id = g.Id < f.Glyphs ? g.Id : 0;
        f.Used[id] = 1;
        if (g.Unicode && !f.Unicode[id])
            f.Unicode[id] = g.Unicode;
        if (!open || std::abs(g.Y - lineY) > kPlaced) {
            if (open)
                out += ">]TJ\n";
            // The text matrix turns the glyphs upright again in the flipped space.
            out += "1 0 0 -1 ";
            AppendNumber(out, g.X, 6);
            out += ' ';
            AppendNumber(out, g.Y, 6);
            out += " Tm[<";
            lineY = g.Y;
            pen = g.X;
            open = true;
        } else if (std::abs(g.X - pen) > kPlaced) {
            const double move = Rounded((pen - g.X) * 1000.0 / size, 3);
            out += '>';
            AppendNumber(out, move, 3);
            out += '<';
            pen -= move * size / 1000.0;
        }
        AppendHex4(out, id);
        pen += f.Width(id) * size / 1000.0;
    }
    out += ">]TJ\n";
}

std::string TPdfWriter::Finish() {
    if (Pages_.empty())
        NewPage();
    // Object numbers: the fixed ones, two a page, five a face.
    const int catalog = 1, pageTree = 2, info = 3, resources = 4;
    const int firstPage = 5;
    const int firstFace = firstPage + 2 * static_cast<int>(Pages_.size());
    const int objects = firstFace + 5 * static_cast<int>(Faces_.size());

    EndPage();
    std::vector<std::string> packed = Packer_->Take();
    if (packed.size() != Pages_.size())
        return std::string();

    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets(objects, 0);
    auto begin = [&](int object) {
        offsets[object] = out.size();
        AppendInt(out, object);
        out += " 0 obj\n";
    };
    auto stream = [&](const std::string& data, const std::string& extra) {
        out += "<< /Length ";
        AppendInt(out, static_cast<long long>(data.size()));
        out += extra;
        out += " >>\nstream\n";
        out += data;
        out += "\nendstream\nendobj\n";
    };

    begin(catalog);
    out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin(pageTree);
    out += "<< /Type /Pages /Count ";
    AppendInt(out, static_cast<long long>(Pages_.size()));
    out += " /Kids [";
    for (std::size_t p = 0; p < Pages_.size(); ++p) {
        AppendInt(out, firstPage + 2 * static_cast<long long>(p));
        out += " 0 R ";
    }
    out += "] >>\nendobj\n";
    begin(info);
    out +=
        "<< /Title " + TextString(Setup_.Title) + " /Creator " + TextString(Setup_.Creator) +
        " /Producer " + TextString(QStringLiteral("Velmo-PC")) + " /CreationDate (D:" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() +
        "Z) >>\nendobj\n";
    begin(resources);
    out += "<< /Font <<";
    for (std::size_t i = 0; i < Faces_.size(); ++i) {
        out += " /F";
        AppendInt(out, static_cast<long long>(i) + 1);
        out += ' ';
        AppendInt(out, firstFace + 5 * static_cast<long long>(i));
        out += " 0 R";
    }
    out += " >> >>\nendobj\n";

    for (std::size_t p = 0; p < Pages_.size(); ++p) {
        const int page = firstPage + 2 * static_cast<int>(p);
        begin(page);
        out += "<< /Type /Page /Parent 2 0 R /Resources 4 0 R /MediaBox [0 0 ";
        AppendNumber(out, Setup_.PageWidth, 4);
        out += ' ';
        AppendNumber(out, Setup_.PageHeight, 4);
        out += "] /Contents ";
        AppendInt(out, page + 1);
        out += " 0 R >>\nendobj\n";
        begin(page + 1);
        stream(packed[p], " /Filter /FlateDecode");
        std::string().swap(packed[p]);
    }

    for (std::size_t i = 0; i < Faces_.size(); ++i) {
        TFace& f = Faces_[i];
        const int type0 = firstFace + 5 * static_cast<int>(i), descriptor = type0 + 2;
        const double em = 1000.0 / f.UnitsPerEm;
        const std::string name = SubsetTag(i) + f.PsName;

        begin(type0);
        out += "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
               " /Encoding /Identity-H /DescendantFonts [";
        AppendInt(out, type0 + 1);
        out += " 0 R] /ToUnicode ";
        AppendInt(out, descriptor + 2);
        out += " 0 R >>\nendobj\n";
        begin(type0 + 1);
        out += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
               " /FontDescriptor ";
        AppendInt(out, descriptor);
        out += " 0 R /CIDToGIDMap /Identity /DW ";
        AppendInt(out, f.Width(0));
        out += " /W [";
        // Runs of neighbouring glyph ids share one entry.
        for (unsigned g = 0; g < f.Glyphs;) {
            if (!f.Used[g]) {
                ++g;
                continue;
            }
            AppendInt(out, g);
            out += " [";
            for (; g < f.Glyphs && f.Used[g]; ++g) {
                AppendInt(out, f.Width(g));
                out += ' ';
            }
            out += "] ";
        }
        out += "] >>\nendobj\n";

        begin(descriptor);
        out += "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
        for (std::size_t at = 36; at <= 42; at += 2) {
            AppendNumber(out, I16(f.Head, at) * em, 3);
            out += at < 42 ? " " : "";
        }
        const double ascent = I16(f.Hhea, 4) * em;
        const double capHeight =
            f.Os2.size() >= 90 && U16(f.Os2, 0) >= 2 ? I16(f.Os2, 88) * em : ascent;
        out += "] /ItalicAngle 0 /Ascent ";
        AppendNumber(out, ascent, 3);
        out += " /Descent ";
        AppendNumber(out, I16(f.Hhea, 6) * em, 3);
        out += " /CapHeight ";
        AppendNumber(out, capHeight, 3);
        out += " /StemV 80 /FontFile2 ";
        AppendInt(out, descriptor + 1);
        out += " 0 R >>\nendobj\n";

        const std::string file = f.FontFile();
        begin(descriptor + 1);
        stream(Deflate(file), " /Length1 " + std::to_string(file.size()) + " /Filter /FlateDecode");

        // What the glyphs stand for, so that text can be found and copied.
        std::vector<std::uint16_t> unknown;
        for (unsigned g = 1; g < f.Glyphs; ++g)
            if (f.Used[g] && !f.Unicode[g])
                unknown.push_back(static_cast<std::uint16_t>(g));
        if (!unknown.empty() && f.Reverse) {
            const std::vector<char32_t> found = f.Reverse(unknown);
            for (std::size_t k = 0; k < unknown.size() && k < found.size(); ++k)
                f.Unicode[unknown[k]] = found[k];
        }
        std::vector<unsigned> mapped;
        for (unsigned g = 1; g < f.Glyphs; ++g)
            if (f.Used[g] && f.Unicode[g] && f.Unicode[g] <= 0x10FFFF)
                mapped.push_back(g);
        std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 "
                           ">> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        for (std::size_t from = 0; from < mapped.size(); from += 100) {
            const std::size_t to = std::min(mapped.size(), from + 100);
            AppendInt(cmap, static_cast<long long>(to - from));
            cmap += " beginbfchar\n";
            for (std::size_t k = from; k < to; ++k) {
                cmap += '<';
                AppendHex4(cmap, mapped[k]);
                cmap += "> <";
                AppendUtf16Hex(cmap, f.Unicode[mapped[k]]);
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        begin(descriptor + 2);
        stream(Deflate(cmap), " /Filter /FlateDecode");
    }

    const std::size_t xref = out.size();
    out += "xref\n0 ";
    AppendInt(out, objects);
    out += "\n0000000000 65535 f \n";
    for (int o = 1; o < objects; ++o) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[o]);
        out += line;
    }
    out += "trailer\n<< /Size ";
    AppendInt(out, objects);
    out += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
    AppendInt(out, static_cast<long long>(xref));
    out += "\n%%EOF\n";
    return out;
}
