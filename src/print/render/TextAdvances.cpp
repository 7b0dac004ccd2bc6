/*
 * Measures texts in one font from cached parts. Take splits a text into units wherever JoinsNext
 * finds no join and keeps running sums of their advances and kerning. TildeAdvance and both Glyphs
 * work on the state the last Take left, so Take comes first, and after it returns false there is
 * nothing to read. The caches per byte, pair and unit outlive the text and fill on first use.
 */
#include "print/render/TextAdvances.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "files/AnsiText.h"

bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
}

TTextAdvances::TTextAdvances(const QFont& font, QPaintDevice& device)
    : Font_(font), Device_(device), Metrics_(font, &device),
      Raw_(QRawFont::fromFont(QFont(font, &device))), CharAdvance_(256, std::nan("")),
      CharGlyph_(256, -1), CharKerning_(std::make_unique_for_overwrite<double[]>(256 * 256)),
      CharJoins_(256 * 256, -1) {}

bool TTextAdvances::JoinsNext(unsigned char a, unsigned char b) {
    // The slot of a pair is a * 256 + b: for 'A' and 'B', 65 * 256 + 66 = 16706. The first call
    // for a pair also fills its slot in CharKerning_, which holds no value before.
    signed char& joins = CharJoins_[a * 256u + b];
    if (joins < 0) {
        const QString pair = FromAnsi({static_cast<char>(a), static_cast<char>(b)});
        QTextLayout layout(pair, Font_, &Device_);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const auto runs = layout.glyphRuns();
        // Two bytes stay apart only when they give two UTF-16 units, one run and the very glyphs
        // the raw font has for them unshaped.
        joins = pair.size() != 2 || runs.size() != 1 ||
                runs[0].glyphIndexes() != Raw_.glyphIndexesForString(pair);
        CharKerning_[a * 256u + b] =
            Metrics_.horizontalAdvance(pair) - UnitAdvance(a) - UnitAdvance(b);
    }
    return joins == 1;
}

std::string TTextAdvances::UnitText(TUnit unit) const {
    return unit < 256 ? std::string(1, static_cast<char>(unit)) : Units_[unit - 256];
}

TTextAdvances::TUnit TTextAdvances::UnitOf(const std::string& text, std::size_t from,
                                           std::size_t to) {
    if (to - from == 1)
        return static_cast<unsigned char>(text[from]);
    std::string unit = text.substr(from, to - from);
    const auto known = UnitIds_.find(unit);
    if (known != UnitIds_.end())
        return known->second;
    // Ids follow on from the bytes: the first joined run gets 256, the next 257. Units_ and
    // UnitAdvance_ must grow together, as both are read at id - 256.
    const auto id = static_cast<TUnit>(256 + Units_.size());
    UnitAdvance_.push_back(Metrics_.horizontalAdvance(FromAnsi(unit)));
    Units_.push_back(unit);
    UnitIds_.emplace(std::move(unit), id);
    return id;
}

double TTextAdvances::UnitAdvance(TUnit unit) {
    if (unit >= 256)
        return UnitAdvance_[unit - 256];
    double& advance = CharAdvance_[unit];
    if (std::isnan(advance))
        advance = Metrics_.horizontalAdvance(FromAnsi(std::string(1, static_cast<char>(unit))));
    return advance;
}

// Neighbouring units never join (else they would be one), so the only
// thing their pair adds is kerning.
double TTextAdvances::Kerning(TUnit left, TUnit right) {
    if (left < 256 && right < 256) {
        // Called for what it stores, not for its answer: CharKerning_ is unset until the pair is
        // shaped. Advances of 10 and 8 and a pair 17 wide give a kerning of -1.
        JoinsNext(static_cast<unsigned char>(left), static_cast<unsigned char>(right));
        return CharKerning_[left * 256u + right];
    }
    const std::uint64_t key = (std::uint64_t{left} << 32) | right;
    const auto known = UnitKerning_.find(key);
    if (known != UnitKerning_.end())
        return known->second;
    const double kerning = Metrics_.horizontalAdvance(FromAnsi(UnitText(left) + UnitText(right))) -
                           UnitAdvance(left) - UnitAdvance(right);
    UnitKerning_.emplace(key, kerning);
    return kerning;
}

bool TTextAdvances::Take(const std::string& text, double room) {
    Text_.clear();
    Ends_.clear();
    TextUnits_.clear();
    Sums_.clear();
    if (HasControlCharacter(text))
        return false;
    std::size_t from = 0;
    // At i == text.size() the last unit is closed without looking at a next character. Sums_ grows
    // only where a unit ends, so the room never splits a run: with a room of 25 and units ending
    // at 10, 19, 28 and 37, the loop stops after 28.
    for (std::size_t i = 1; i <= text.size() && (Sums_.empty() || Sums_.back() <= room); ++i) {
        if (i < text.size() &&
            JoinsNext(static_cast<unsigned char>(text[i - 1]), static_cast<unsigned char>(text[i])))
            continue;
        const TUnit unit = UnitOf(text, from, i);
        double sum = UnitAdvance(unit);
        if (!TextUnits_.empty())
            sum += Sums_.back() + Kerning(TextUnits_.back(), unit);
        Ends_.push_back(i);
        TextUnits_.push_back(unit);
        Sums_.push_back(sum);
        from = i;
    }
    Text_.assign(text, 0, from);
    return true;
}

double TTextAdvances::TildeAdvance(std::size_t length) {
    // The unit the beginning ends in, or the part of it before the end: a
    // part of a run that joins is a run that joins as well.
    const auto u = static_cast<std::size_t>(
        std::upper_bound(Ends_.begin(), Ends_.end(), length - 1) - Ends_.begin());
    // With ends at 1, 3 and 4 and a length of 2, u is 1 and from is 1: the second unit is cut
    // after its first character, and that part is looked up as a unit of its own.
    const std::size_t from = u == 0 ? 0 : Ends_[u - 1];
    const double before = u == 0 ? 0.0 : Sums_[u - 1];
    TUnit last = Ends_[u] == length ? TextUnits_[u] : UnitOf(Text_, from, length);
    double tail;
    if (JoinsNext(static_cast<unsigned char>(Text_[length - 1]), '~')) {
        last = UnitOf(Text_.substr(from, length - from) + '~', 0, length - from + 1);
        tail = UnitAdvance(last);
    } else {
        tail = UnitAdvance(last) + Kerning(last, kTilde) + UnitAdvance(kTilde);
    }
    // The kerning before the last unit is worked out anew, as that unit may be shorter than the
    // one Sums_ counted, or hold the tilde as well.
    return u == 0 ? tail : before + Kerning(TextUnits_[u - 1], last) + tail;
}

bool TTextAdvances::Glyphs(QGlyphRun& run) {
    std::vector<std::uint32_t> ids;
    std::vector<double> starts;
    if (!Glyphs(ids, starts))
        return false;
    QList<QPointF> at;
    at.reserve(static_cast<qsizetype>(starts.size()));
    for (const double x : starts)
        at.push_back(QPointF(x, 0));
    run.setRawFont(Raw_);
    run.setGlyphIndexes(QList<quint32>(ids.begin(), ids.end()));
    run.setPositions(at);
    return true;
}

bool TTextAdvances::Glyphs(std::vector<std::uint32_t>& ids, std::vector<double>& starts,
                           std::vector<double>* advances) {
    ids.clear();
    starts.clear();
    if (advances)
        advances->clear();
    for (std::size_t u = 0; u < TextUnits_.size(); ++u) {
        const TUnit unit = TextUnits_[u];
        if (unit >= 256)
            return false;
        std::int64_t& glyph = CharGlyph_[unit];
        if (glyph < 0) {
            const QList<quint32> one =
                Raw_.glyphIndexesForString(FromAnsi(std::string(1, static_cast<char>(unit))));
            // 0 also stands for a byte that gives no single glyph, so the refusal is cached too.
            glyph = one.size() == 1 ? one.front() : 0;
        }
        if (glyph == 0) // a character the font lacks is drawn from another font
            return false;
        ids.push_back(static_cast<std::uint32_t>(glyph));
        // The sum includes the unit itself and the kerning before it: advances 10 and 8 with
        // kerning -1 sum to 10 and 17, so the starts are 0 and 9. Take has already filled
        // CharAdvance_ here.
        starts.push_back(Sums_[u] - CharAdvance_[unit]);
        if (advances)
            advances->push_back(CharAdvance_[unit]);
    }
    return true;
}
