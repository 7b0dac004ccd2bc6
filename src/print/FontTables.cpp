/*
 * Reads raw OpenType and TrueType tables and uses HarfBuzz to cut a font program down to the
 * glyphs in use. A face is made from tables in memory by FaceOfTables or from a mapped file by
 * FaceOfFile, and SubsetFontProgram turns a face into the bytes to embed, or an empty string on
 * failure. The remaining functions check or search single tables. Numbers are read high byte
 * first, and the Table functions give 0 beyond the end, so a cut table shows up as small counts
 * and not as a stray read.
 */
#include "print/FontTables.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

std::uint16_t TableU16(std::string_view s, std::size_t at) {
    if (at + 2 > s.size())
        return 0;
    // The casts keep bytes from 0x80 up from turning negative where char is signed: 01 F4 gives
    // 500.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) << 8 |
                                      static_cast<unsigned char>(s[at + 1]));
}
std::int16_t TableI16(std::string_view s, std::size_t at) {
    return static_cast<std::int16_t>(TableU16(s, at));
}
std::uint32_t TableU32(std::string_view s, std::size_t at) {
    return std::uint32_t{TableU16(s, at)} << 16 | TableU16(s, at + 2);
}

std::string PostScriptName(std::string_view table) {
    const std::size_t count = TableU16(table, 2);
    const std::size_t strings = TableU16(table, 4);
    for (std::size_t i = 0; i < count; ++i) {
        // The records follow a 6-byte header and take 12 bytes each; the text offsets in them
        // count from strings.
        const std::size_t rec = 6 + 12 * i;
        if (rec + 12 > table.size())
            break;
        const unsigned platform = TableU16(table, rec), id = TableU16(table, rec + 6);
        const std::size_t length = TableU16(table, rec + 8),
                          at = strings + TableU16(table, rec + 10);
        // Name 6 is the PostScript name. A record whose text runs past the table is skipped, as a
        // later one may still be good.
        if (id != 6 || at + length > table.size())
            continue;
        std::string name;
        if (platform == 0 || platform == 3) { // UTF-16, of which only ASCII is kept
            for (std::size_t k = 0; k + 1 < length; k += 2)
                if (TableU16(table, at + k) < 0x80)
                    name += static_cast<char>(TableU16(table, at + k));
        } else {
            name = std::string(table.substr(at, length));
        }
        // A name without any ASCII comes out empty, and the search goes on with the next record.
        if (!name.empty())
            return name;
    }
    return std::string();
}

bool CidKeyed(std::string_view cff) {
    const auto byte = [&](std::size_t at) -> int {
        return at < cff.size() ? static_cast<unsigned char>(cff[at]) : -1;
    };
    // An INDEX: count, offset size (1 to 4), count + 1 offsets from 1, the
    // data.
    const auto offset = [&](std::size_t index, std::size_t k) -> std::size_t {
        // To be called only after readable accepted the index: a missing size byte would give -1,
        // a huge count here.
        const auto size = static_cast<std::size_t>(byte(index + 2));
        std::size_t v = 0;
        for (std::size_t b = 0; b < size; ++b)
            v = v << 8 | static_cast<std::size_t>(std::max(byte(index + 3 + k * size + b), 0));
        // Offsets count from 1, hence 2 and not 3 for the bytes before them. An INDEX at 4 with
        // count 1, size 1 and first offset 1 gives 4 + 2 + 2 + 1 = 9, just behind the offsets at 7
        // and 8.
        return index + 2 + (TableU16(cff, index) + std::size_t{1}) * size + v;
    };
    const auto readable = [&](std::size_t index) {
        return TableU16(cff, index) > 0 && byte(index + 2) >= 1 && byte(index + 2) <= 4;
    };
    const int headerSize = byte(2);
    const auto names = static_cast<std::size_t>(headerSize);
    // A program that cannot be followed counts as CID-keyed, so false is given only after both
    // INDEXes were found readable.
    if (headerSize < 4 || !readable(names))
        return true;
    // The offset after the last name is where the names end and the INDEX of top dictionaries
    // begins.
    const std::size_t top = offset(names, TableU16(cff, names));
    if (!readable(top))
        return true;
    std::size_t at = offset(top, 0);
    const std::size_t end = std::min(offset(top, 1), cff.size());
    // Operands up to the first operator.
    while (at < end) {
        const int b = byte(at);
        // A CID-keyed font must have the two-byte operator 12 30 first in its top dictionary, so
        // the first operator decides.
        if (b == 12)
            return byte(at + 1) == 30;
        if (b < 22)
            return false;
        // Operands are stepped over by length alone: 28 is followed by two bytes, 29 by four, 247
        // to 254 by one, and the other numbers stand alone.
        if (b == 28)
            at += 3;
        else if (b == 29)
            at += 5;
        else if (b == 30) { // a real number: nibbles up to an 0xF
            // Either half of a byte may hold the closing 0xF. In 30 0A 5F, the number 0.5, the
            // loop passes 0A and stops at 5F, which is then stepped over.
            for (++at; at < end && (byte(at) & 0x0F) != 0x0F && (byte(at) & 0xF0) != 0xF0;)
                ++at;
            ++at;
        } else if (b >= 247 && b <= 254)
            at += 2;
        else
            ++at;
    }
    return false;
}

bool GlyphLocationsHold(std::string_view head, std::string_view loca, std::string_view glyf,
                        unsigned glyphs) {
    const int locaFormat = TableI16(head, 50);
    // Format 0 has two-byte offsets and format 1 four-byte ones; other values are refused. There
    // is one offset more than glyphs, since the last marks the end of the final glyph.
    if ((locaFormat & ~1) != 0 || loca.size() < (glyphs + 1u) * (locaFormat ? 4u : 2u))
        return false;
    std::uint32_t last = 0;
    for (unsigned g = 0; g <= glyphs; ++g) {
        // Short offsets are stored halved: 100 stands for byte 200.
        const std::uint32_t at = locaFormat ? TableU32(loca, 4u * g) : 2u * TableU16(loca, 2u * g);
        // Equal neighbours are allowed, as they mean a glyph without an outline, and an offset may
        // equal the size of glyf.
        if (at > glyf.size() || at < last)
            return false;
        last = at;
    }
    return true;
}

THbFace FaceOfTables(const std::vector<std::pair<const char*, std::string_view>>& tables) {
    const THbFace builder(hb_face_builder_create());
    for (const auto& [tag, data] : tables) {
        if (data.empty())
            continue;
        // Not copied: the builder lives only in here, and the file it makes
        // below is a copy of its own.
        const std::unique_ptr<hb_blob_t, THbDestroy> blob(
            hb_blob_create(data.data(), static_cast<unsigned>(data.size()), HB_MEMORY_MODE_READONLY,
                           nullptr, nullptr));
        if (!hb_face_builder_add_table(builder.get(), hb_tag_from_string(tag, 4), blob.get()))
            return nullptr;
    }
    const std::unique_ptr<hb_blob_t, THbDestroy> file(hb_face_reference_blob(builder.get()));
    if (hb_blob_get_length(file.get()) == 0)
        return nullptr;
    // The face holds its own reference to the blob, so it outlives file.
    return THbFace(hb_face_create(file.get(), 0));
}

// On success the views in tables point into the mapped file, which lives as long as the returned
// face; they must not be used after it. On failure tables is empty.
THbFace FaceOfFile(const std::string& path, unsigned index, std::string_view head,
                   TFileTables& tables) {
    tables.clear();
    auto mapped = std::make_unique<QFile>(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!mapped->open(QIODevice::ReadOnly))
        return nullptr;
    // 12 bytes are the least a table directory needs, and HarfBuzz takes lengths as unsigned.
    const qint64 size = mapped->size();
    // Private: the table directory is changed below in this process's copy
    // of its page alone.
    uchar* const data = size >= 12 && size <= std::numeric_limits<unsigned>::max()
                            ? mapped->map(0, size, QFileDevice::MapPrivateOption)
                            : nullptr;
    mapped->close(); // the map stays until the QFile goes
    if (!data)
        return nullptr;
    const std::string_view file(reinterpret_cast<const char*>(data),
                                static_cast<std::size_t>(size));
    std::size_t at = 0; // the face's table directory
    // A collection has its face count at 8 and the directory offsets from 12, so face 2 is found
    // through the offset at 20. A plain font file has only face 0.
    if (file.substr(0, 4) == "ttcf") {
        if (index >= TableU32(file, 8))
            return nullptr;
        at = TableU32(file, 12 + 4 * std::size_t{index});
    } else if (index != 0) {
        return nullptr;
    }
    const std::size_t count = TableU16(file, at + 4);
    // Also guards the writes into the directory further down.
    if (at + 12 + 16 * count > file.size())
        return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = at + 12 + 16 * i;
        const std::size_t from = TableU32(file, record + 8), length = TableU32(file, record + 12);
        // The subtraction cannot wrap. In a file of 1000 bytes, a table from 900 with length 200
        // is left out, as only 100 bytes remain. The tag is copied because the directory records
        // are moved below.
        if (from <= file.size() && length <= file.size() - from)
            tables.emplace_back(std::string(file.substr(record, 4)), file.substr(from, length));
    }
    const auto table = [&](std::string_view tag) {
        for (const auto& [t, bytes] : tables)
            if (t == tag)
                return bytes;
        return std::string_view();
    };
    // The head table must match the caller's byte for byte, or the file does not hold the expected
    // face. The views are cleared because the map goes with mapped on return.
    if (head.empty() || table("head") != head) {
        tables.clear();
        return nullptr;
    }
    // The subsetter reads only the tables of the font program: the others
    // are left out of the directory it reads. Else it would follow them
    // too (as the substitutions and the math table reach more glyphs), and
    // read a whole character map for nothing.
    const std::vector<const char*>& kept = FontProgramTables(table("glyf").empty());
    auto* const directory = reinterpret_cast<char*>(data) + at;
    std::size_t keep = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char* const record = directory + 12 + 16 * i;
        // keep never passes i, so a record moves only towards the front and none is overwritten
        // before it was looked at. The order stays: from GSUB, glyf, head, glyf goes to place 0
        // and head to place 1.
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const char* tag) { return std::memcmp(tag, record, 4) == 0; }))
            std::memmove(directory + 12 + 16 * keep++, record, 16);
    }
    // The table count is stored high byte first; records left behind the new count are no longer
    // part of the directory.
    directory[4] = static_cast<char>(keep >> 8);
    directory[5] = static_cast<char>(keep & 0xFF);
    // The blob takes over the QFile and deletes it with its last reference, which the face holds;
    // so the map stays for as long as the face needs it.
    const std::unique_ptr<hb_blob_t, THbDestroy> blob(
        hb_blob_create(file.data(), static_cast<unsigned>(file.size()), HB_MEMORY_MODE_READONLY,
                       mapped.release(), [](void* f) { delete static_cast<QFile*>(f); }));
    return THbFace(hb_face_create(blob.get(), index));
}

const std::vector<const char*>& FontProgramTables(bool cff) {
    // Tags are padded to four characters with spaces, because FaceOfFile compares exactly four
    // bytes.
    static const std::vector<const char*> cffTables = {"head", "hhea", "hmtx", "maxp", "CFF "};
    static const std::vector<const char*> trueTypeTables = {"head", "hhea", "hmtx", "maxp", "glyf",
                                                            "loca", "cvt ", "fpgm", "prep"};
    return cff ? cffTables : trueTypeTables;
}

std::string SubsetFontProgram(hb_face_t* source, const std::vector<char>& used, bool cff) {
    const std::unique_ptr<hb_subset_input_t, THbDestroy> input(hb_subset_input_create_or_fail());
    if (!input)
        return std::string();
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    // used is indexed by glyph number. Numbers are retained, so glyph 7 is still 7 when 1 to 6 are
    // dropped, and text already encoded by number stays valid.
    for (unsigned g = 0; g < used.size(); ++g)
        if (used[g])
            hb_set_add(glyphs, g);
    // .notdef as Qt's engine draws it, a box, rather than blank.
    hb_subset_input_set_flags(input.get(),
                              HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    const THbFace subset(hb_subset_or_fail(source, input.get()));
    if (!subset)
        return std::string();
    // Tables the subsetter could not read it leaves out; without these a
    // reader draws nothing.
    static const char* const cffNeeds[] = {"CFF "};
    static const char* const trueTypeNeeds[] = {"glyf", "loca", "head", "hhea", "hmtx", "maxp"};
    for (const char* tag : cff ? std::span<const char* const>(cffNeeds)
                               : std::span<const char* const>(trueTypeNeeds)) {
        // HarfBuzz gives an empty blob for a table that is not there, so the length tells whether
        // it was kept.
        const std::unique_ptr<hb_blob_t, THbDestroy> t(
            hb_face_reference_table(subset.get(), hb_tag_from_string(tag, 4)));
        if (hb_blob_get_length(t.get()) == 0)
            return std::string();
    }
    // For CFF the bare table is the result, for TrueType the whole font file.
    const std::unique_ptr<hb_blob_t, THbDestroy> blob(
        cff ? hb_face_reference_table(subset.get(), HB_TAG('C', 'F', 'F', ' '))
            : hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob.get(), &length);
    // The bytes belong to the blob, so they are copied before it goes.
    return data ? std::string(data, length) : std::string();
}
