#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QPaintDevice;

// Whether text holds a control character, which shapes by where it stands.
bool HasControlCharacter(const std::string& text);

// Advances of texts in one font on one device, in device pixels, equal to
// what shaping each text whole gives, at a fraction of the cost: shaping
// a text costs about as much as drawing it, and the cut rule asks for the
// widths of several beginnings of every cell.
//
// A text is taken apart into units: single characters, and runs of
// characters that join into fewer glyphs than characters (ligatures,
// invisible characters). Each unit is shaped alone once, and each pair of
// neighbouring units once, which gives its kerning. A text's advance is
// then the sum of its units' advances and its pairs' kerning: the same
// fixed-point steps that shaping the whole text adds up. A text of single
// characters only can also be drawn from these sums, unshaped.
class TTextAdvances {
public:
    TTextAdvances(const QFont& font, QPaintDevice& device);

    // Takes text apart; false when it holds a control character, which
    // shapes by where it stands, so that only shaping it whole will do.
    // Given a room (in device pixels), it stops after the first unit that
    // ends beyond it: no longer beginning fits the room either, and a long
    // text that is cut need not be measured past its column.
    bool Take(const std::string& text, double room = std::numeric_limits<double>::infinity());
    // How much of the text was taken: all of it unless the room stopped it.
    std::size_t TakenLength() const { return Ends_.empty() ? 0 : Ends_.back(); }
    // The advance of what was taken.
    double Advance() const { return Ends_.empty() ? 0.0 : Sums_.back(); }
    // The advance of the first length characters of the text taken (at
    // least 1, at most TakenLength()) followed by a "~".
    double TildeAdvance(std::size_t length);
    // The glyphs of the text taken and where each starts on the baseline;
    // false when a unit joins characters or the font lacks a character, so
    // that only shaping will do.
    bool Glyphs(std::vector<std::uint32_t>& ids, std::vector<double>& starts,
                std::vector<double>* advances = nullptr);
    // The same as a glyph run.
    bool Glyphs(QGlyphRun& run);
    const QRawFont& RawFont() const { return Raw_; }

private:
    using TUnit = std::uint32_t; // a byte, or 256 + an index into Units_
    static constexpr TUnit kTilde = '~';

    TUnit UnitOf(const std::string& text, std::size_t from, std::size_t to);
    double UnitAdvance(TUnit unit);
    double Kerning(TUnit left, TUnit right);
    // Whether a and b shape otherwise than into their own two glyphs.
    bool JoinsNext(unsigned char a, unsigned char b);
    std::string UnitText(TUnit unit) const;

    QFont Font_;
    QPaintDevice& Device_;
    QFontMetricsF Metrics_;
    QRawFont Raw_;

    std::vector<double> CharAdvance_;     // per byte; NaN until shaped
    std::vector<std::int64_t> CharGlyph_; // per byte; -1 until looked up
    // Per pair of bytes, set when the pair is shaped: left unwritten, the
    // pages of the pairs a print never meets cost a fresh process nothing.
    std::unique_ptr<double[]> CharKerning_;
    std::vector<signed char> CharJoins_; // per pair of bytes: 1, 0, or -1 until shaped
    std::vector<std::string> Units_;     // the units of more than one character
    std::vector<double> UnitAdvance_;
    std::unordered_map<std::string, TUnit> UnitIds_;
    std::unordered_map<std::uint64_t, double> UnitKerning_;

    // The text taken: where each unit ends, its unit, and the advance of
    // the units up to and including it, with the kerning between them.
    std::string Text_;
    std::vector<std::size_t> Ends_;
    std::vector<TUnit> TextUnits_;
    std::vector<double> Sums_;
};
