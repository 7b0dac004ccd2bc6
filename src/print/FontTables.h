#pragma once

#include <hb-subset.h>
#include <hb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reading a face's sfnt tables, and the subset of it a PDF embeds.

// Big-endian numbers of a table; 0 where the table ends before them.
std::uint16_t TableU16(std::string_view s, std::size_t at);
std::int16_t TableI16(std::string_view s, std::size_t at);
std::uint32_t TableU32(std::string_view s, std::size_t at);

// The PostScript name (name id 6) of a face's name table; "" when it has none.
std::string PostScriptName(std::string_view nameTable);

// Whether a CFF table's font is CID-keyed: its top dictionary begins with
// the registry-ordering-supplement operator (12 30). Unreadable counts as
// keyed, which refuses the face.
bool CidKeyed(std::string_view cff);

// Whether every glyph's place in glyf, as loca gives it, lies in order
// within glyf; head says the places' format.
bool GlyphLocationsHold(std::string_view head, std::string_view loca, std::string_view glyf,
                        unsigned glyphs);

struct THbDestroy {
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
    void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
using THbFace = std::unique_ptr<hb_face_t, THbDestroy>;

// A face of the tables given, as the subsetter reads a font file; null when
// it cannot build one. The face holds a copy: the tables may go after.
THbFace FaceOfTables(const std::vector<std::pair<const char*, std::string_view>>& tables);

// The tables of a face by their tags, read in place.
using TFileTables = std::vector<std::pair<std::string, std::string_view>>;

// The face that a font file holds at index, mapped rather than read, to be
// subset: it shows only the tables of the font program (FontProgramTables).
// All its tables are put in tables, valid while the face lasts. Null when
// the file cannot be read or that face's head table is not head, which
// tells the face drawn from all others.
THbFace FaceOfFile(const std::string& path, unsigned index, std::string_view head,
                   TFileTables& tables);

// The tables a PDF's font program is made of: of TrueType outlines, or the
// CFF table with the metrics.
const std::vector<const char*>& FontProgramTables(bool cff);

// The face's font program with the outlines of the used glyphs only; the
// glyph ids stay, so the pages' glyph strings need no mapping. A CFF face
// gives its bare CFF table. Empty when the subsetter refuses the face.
std::string SubsetFontProgram(hb_face_t* source, const std::vector<char>& used, bool cff);
