#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TPagePacker;
struct hb_face_t;

// A PDF of pages that hold nothing but black glyphs, written directly: a
// full table is 100000 texts on 200 pages, and a general PDF engine that
// gives every glyph its own move and string costs several times what the
// whole rest of printing does. Here a text is one string of two-byte glyph
// ids, with a position adjustment where a glyph's width (in whole
// thousandths of the em, as PDF readers commonly take them) does not put the
// next one where it stands.
//
// Each face is one font resource, embedded with its glyph ids kept and the
// outlines of the glyphs used only: a subset made by HarfBuzz's subsetter,
// TrueType as it is, CFF outlines as the bare CFF table.
class TPdfWriter {
public:
    struct TSetup {
        double PageWidth = 0, PageHeight = 0; // the sheet, in points
        double OriginX = 0, OriginY = 0;      // the drawing area's top left, in points
        double Resolution = 72;               // device pixels per inch
        QString Title, Creator;
    };
    struct TGlyph {
        std::uint16_t Id = 0;
        double X = 0, Y = 0;  // on the baseline, in device pixels from the drawing area's top
                              // left, y downward
        char32_t Unicode = 0; // the character it stands for; 0 when unknown
        double Advance = 0;   // in device pixels as drawn; 0 when unknown
    };
    // Reads one sfnt table of a face ("glyf", "head", ...); empty when the
    // face has none. Shared rather than copied: the outlines are large.
    using TTableReader = std::function<QByteArray(const char* tag)>;
    // The characters of glyphs that no drawn text tied to one (0 where none
    // is known), asked once per face by Finish.
    using TReverseMap =
        std::function<std::vector<char32_t>(const std::vector<std::uint16_t>& glyphs)>;

    explicit TPdfWriter(TSetup setup);
    ~TPdfWriter();
    TPdfWriter(const TPdfWriter&) = delete;
    TPdfWriter& operator=(const TPdfWriter&) = delete;

    // The face known by key, or -1 when it is not added yet.
    int FindFace(const std::string& key) const;
    // Adds a face; -1 when it cannot be embedded here: no outlines (or
    // CID-keyed CFF ones), a variable face, broken tables, or a licence that
    // forbids embedding.
    int AddFace(const std::string& key, const TTableReader& table, TReverseMap reverse = {});
    // The same for the face that the font file at path holds at index, its
    // tables read in place rather than copied; none when the file cannot be
    // read or is not that face: its head table is not head.
    std::optional<int> AddFaceOfFile(const std::string& key, const std::string& path,
                                     unsigned index, std::string_view head,
                                     TReverseMap reverse = {});

    void NewPage();
    // Glyphs of one face at a size in device pixels.
    void AddText(int face, double size, const std::vector<TGlyph>& glyphs);

    // The whole file; empty when memory ran out on the way or the subsetter
    // could not read a face.
    std::string Finish();

private:
    struct TFace;
    struct TPage;
    // file: the face of the font file the tables are read from, which the
    // writer takes over; null when they are not.
    int Add(const std::string& key, const TTableReader& table, TReverseMap reverse,
            hb_face_t* file);
    void EndPage();

    TSetup Setup_;
    std::vector<TFace> Faces_;
    std::vector<TPage> Pages_;
    std::unique_ptr<TPagePacker> Packer_;
};
