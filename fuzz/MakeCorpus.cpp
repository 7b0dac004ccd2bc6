// Writes the seed corpus: a few small inputs for each fuzz target, made
// here from scratch. Run it from the fuzz build as
//   build-fuzz/fuzz/velmo_make_corpus fuzz/corpus
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "document/CellTable.h"
#include "pdb/DatabaseLayout.h"

namespace fs = std::filesystem;

namespace {
// Put builds every output path from this folder, so main sets it before it calls the first writer.
fs::path Root;

// Binary mode keeps the "\r\n", "\n" and zero bytes of a seed exactly as given on platforms that
// translate line ends. A file of the same name is replaced, so a rerun refreshes the seeds; other
// files in the folder stay.
void Put(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(Root / target);
    std::ofstream(Root / target / name, std::ios::binary) << bytes;
}

// rows[0] holds the headings and fixes the number of columns, so rows must not be empty and no
// later row may be longer than the first.
TCellTable Table(const std::vector<std::vector<std::string>>& rows) {
    TCellTable t;
    // One column more than the fields: column 0 holds the record number, so field c of a row lands
    // in column c + 1.
    t.SetColCount(static_cast<int>(rows[0].size()) + 1);
    t.SetRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Row 0 is the heading row and gets no number; the first record is row 1 and is numbered
        // 1.
        if (r > 0)
            t.SetCell(0, static_cast<int>(r), RecordNumberText(static_cast<int>(r)));
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            t.SetCell(static_cast<int>(c) + 1, static_cast<int>(r), rows[r][c]);
    }
    for (int c = 1; c < t.ColCount(); ++c)
        t.SetColWidth(c, 60);
    return t;
}

// A record of the shared layout with these entries: index, text.
std::string Record(const std::vector<std::pair<int, std::string>>& entries) {
    // The length 6 is needed because the literal holds a zero byte, at which the plain constructor
    // would stop.
    std::string r("\xFF\xFF\xFF\x01\xFF\x00", 6);
    // An entry is a zero byte, the index byte and the bare text, so {5, "one"} becomes 00 05 6F 6E
    // 65. The text has no length of its own: the zero that opens the next entry, or the closing 00
    // FF, marks its end.
    for (const auto& [index, text] : entries)
        r += std::string(1, '\0') + static_cast<char>(index) + text;
    return r + std::string("\x00\xFF", 2);
}

// A file whose record list names these records (category, bytes) in order.
std::string File(const std::string& name, const std::vector<std::pair<int, std::string>>& records) {
    // The head comes to 32 + 4 + 8 + 16 + 8 + 8 + 2 = 78 bytes. The record offsets below start
    // from kHeaderSize, so they are right only while the two sizes agree.
    std::string head = name;
    // Pads a short name with zeros and cuts a long one, so the fields after it keep their places.
    head.resize(32, '\0');
    head += std::string("\x00\x08\x00\x00", 4);
    head += std::string("\x5A\x00\x00\x00\x5A\x00\x00\x00", 8);
    head += std::string(16, '\0');
    head += "Vlm1Vlm1";
    head += std::string(8, '\0');
    // The record count goes in as two bytes, high byte first.
    head += static_cast<char>(records.size() >> 8);
    head += static_cast<char>(records.size() & 0xFF);
    std::string list, body;
    // Offset of the first record: past the head, the record list and the two zero bytes written
    // between list and body. Six records give 78 + 6 * 8 + 2 = 128.
    std::size_t at = kHeaderSize + kEntrySize * records.size() + 2;
    for (const auto& [category, bytes] : records) {
        // Each list entry takes 8 bytes: the offset with its high byte first, the category byte
        // and three zeros. A change here must keep in step with kEntrySize.
        for (int shift = 24; shift >= 0; shift -= 8)
            list += static_cast<char>((at >> shift) & 0xFF);
        list += static_cast<char>(category);
        list += std::string(3, '\0');
        body += bytes;
        at += bytes.size();
    }
    return head + list + std::string(2, '\0') + body;
}

void Databases() {
    // A fixed value instead of the clock, so the date does not make the seeds differ from run to
    // run.
    const std::uint32_t date = 0x5A000000;
    Put("database", "demo.pdb",
        BuildDatabaseFile(Table({{"Name", "Age"}, {"Ann", "31"}, {"Bob", ""}}), "Demo", date));
    // Twenty fields and one record. With the number column in front, column 20 is the last field,
    // which gets a 300-character heading; the widths 10 and 400 stand on either side of the usual
    // 60.
    TCellTable wide = Table({std::vector<std::string>(20, "F"), std::vector<std::string>(20, "x")});
    wide.SetCell(20, 0, std::string(300, 'n'));
    wide.SetCell(3, 1, std::string(250, 'c'));
    wide.SetColWidth(2, 10);
    wide.SetColWidth(5, 400);
    Put("database", "twenty-fields.pdb",
        BuildDatabaseFile(wide, "A database name over 31 bytes long", date));
    // Records in an order of their own: data before labels, a filtered
    // record, widths as text of every kind, labels with empty ones at the end.
    Put("database", "handmade.pdb",
        File("Mixed", {{2, Record({{5, "one"}, {9, ""}, {2, "three"}})},
                       {6, Record({{0, " $1F"}, {1, "-5"}, {2, "abc"}, {3, "4294967296"}})},
                       {3, Record({{0, "filtered"}})},
                       {1, Record({{0, "A"}, {1, "B"}, {2, "C"}, {3, ""}, {4, ""}})},
                       {0, "unfiled"},
                       {2, Record({})}}));
    // The whole file would be 123 bytes: records start at 78 + 16 + 2 = 96 and take 14 and 13
    // bytes. Cutting at 120 leaves the head and list whole but drops the "w" of "row" and the
    // closing 00 FF, so the last record ends inside its text.
    Put("database", "cut-short.pdb",
        File("Short", {{1, Record({{0, "Only"}})}, {2, Record({{0, "row"}})}}).substr(0, 120));
    // Seven bytes, far less than a header. The explicit length keeps the three zeros.
    Put("database", "not-velmo.pdb", std::string("Memo\0\0\0", 7));
}

// Builds a 13-byte lead with the user count in byte 0, then the users one after another. Count and
// string lengths take one byte each, so none may pass 255. {1, {"Ann", "AnnF"}} takes 14 bytes: 01
// 00 00 00, 03 "Ann", 04 "AnnF", 00.
std::string
UsersDat(const std::vector<std::pair<int, std::pair<std::string, std::string>>>& users) {
    std::string dat(13, '\0');
    dat[0] = static_cast<char>(users.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        // These four bytes stand only between users: the first follows the lead directly, and
        // nothing comes after the last.
        if (i > 0)
            dat += std::string("\x00\x00\x01\x80", 4);
        // The id is stored low byte first, so 300, as used in long-name, becomes 2C 01.
        dat += static_cast<char>(users[i].first & 0xFF);
        dat += static_cast<char>(users[i].first >> 8);
        dat += std::string(2, '\0');
        const auto& [name, folder] = users[i].second;
        dat += static_cast<char>(name.size()) + name;
        dat += static_cast<char>(folder.size()) + folder;
        dat += '\0';
    }
    return dat;
}

void Users() {
    // Byte 0: the length of the last user's name, which follows.
    Put("usersdat", "three-users",
        std::string("\x03") + "Bob" +
            UsersDat({{1, {"Ann", "AnnF"}}, {2, {"Alpha", "AlphaUser"}}, {7, {"Bob", "BobF"}}}));
    Put("usersdat", "long-name",
        std::string(1, '\0') + UsersDat({{300, {std::string(40, 'L'), std::string(33, 'f')}}}));
    // A zero name length, then a lead of 13 zeros whose count is therefore 0: the same bytes
    // UsersDat gives for an empty list.
    Put("usersdat", "no-users", std::string("\x00", 1) + std::string(13, '\0'));
}

void Imports() {
    // Byte 0: the type in bits 0-1, Cancel in bit 2, the filler in the high half 4.
    Put("import", "comma.csv", std::string(1, '\0') + "Name,Phone\r\nAnn,123\r\nBob,456\r\n");
    // Separators and a doubled quote inside quoted fields, a row of empty fields, and a last
    // quoted field that the end of the file leaves open.
    Put("import", "semicolon.csv",
        std::string("\x01") + "\"a;b\";c;\"x\"\"y\"\r\n1;2;3\r\n;;\r\nlast;line;\"open");
    // The literal is split after \x1A because a hex escape takes in every hex digit that follows,
    // and the "a" and "f" of "after" are such digits.
    Put("import", "tab.txt", std::string("\x02") + "A\tB\tC\nD\r\n\t\t\r\r\n1\t2\x1A" + "after");
    // 0x07 is type 3 with the Cancel bit set.
    Put("import", "any.csv", std::string("\x07") + "one field\rtwo,fields\r\n");
    // 0x40 has 4 in its high half and type 0. The rows hold two, two and eleven fields, so the
    // last is much wider than the first.
    Put("import", "across-pieces.csv",
        std::string("\x40\x05") + "abc,\"de,f\"\r\n1,2\r\n3,4,5,6,7,8,9,10,11,12,13\r\n");
}

void JsonLines() {
    // The second line names the same keys in the other order, so values have to be matched by key
    // and not by position.
    Put("jsonlines", "records.jsonl",
        "{\"Name\":\"Ann\",\"Phone\":\"123\"}\n{\"Phone\":\"456\",\"Name\":\"Bob\"}\n");
    // Starts with a UTF-8 byte order mark and holds escapes, a surrogate pair, raw UTF-8, a blank
    // line, spaces around the tokens, a key that first appears late, and an empty object without a
    // line end.
    Put("jsonlines", "escapes.jsonl",
        "\xEF\xBB\xBF{\"Caf\\u00e9\":\"a\\\"b\\\\c\\/"
        "d\\r\\n\\t\\u0001\",\"x\":\"\\ud83d\\ude00\"}\r\n\n  { \"x\" : \"\xE2\x82\xAC\" , "
        "\"new\":\"\" }\n{}");
    // The first line is plain; the second has a number for a value and the third names one key
    // twice.
    Put("jsonlines", "refused.jsonl", "{\"a\":\"1\"}\n{\"a\":1}\n{\"a\":\"1\",\"a\":\"2\"}\n");
}

void Guesses() {
    Put("guess", "semicolons.csv", "Name;City\nAnn;Ribeir\xC3\xA3o\n\"x;y\";2\n");
    Put("guess", "editor.csv", "\"Name\",\"Phone\"\r\n\"Ann\",\"123\"\r\n");
    Put("guess", "windows.csv", "a,b\r\n\"He said \"\"hi\"\"\",\"two\r\nlines\"\r\n");
    // The length 18 is the two-byte mark plus eight characters of two bytes each. The literal is
    // broken before "1" and "2" because \0 followed by an octal digit would be read as one longer
    // escape.
    Put("guess", "utf16.csv",
        std::string("\xFF\xFE"
                    "a\0,\0b\0\n\0"
                    "1\0,\0"
                    "2\0\n\0",
                    18));
    Put("guess", "blanks.txt", "USER   PID COMMAND\nroot     1 /sbin/init splash\n");
    Put("guess", "comments.tab", "# zone\n# x\nNO\tOslo\nSE\tStockholm\n");
    Put("guess", "values.jsonl", "{\"a\":1,\"b\":true,\"c\":null}\n");
    // Each row has one comma and one semicolon, so counting separators favours neither.
    Put("guess", "unsure.csv", "a,b;c\nd,e;f\n");
}

void Registries() {
    const std::string root = "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\";
    const std::string plain =
        "Windows Registry Editor Version 5.00\n\n; a comment\n" + root +
        "Preferences]\n\"LastUserName\"=\"Ann\"\n\n" + root +
        "Core]\n\"Path\"=\"/home/ann/Palm \\\"x\\\" \\\\\"\n\n" + root +
        "HotSync Manager]\n\"Install1\"=dword:00000000\n\"Other\"=hex(2):41,\\\n"
        "  42,00\n";
    Put("registry", "plain.reg", plain);
    std::string wide("\xFF\xFE", 2);
    // A zero byte after each character gives little-endian UTF-16, which holds only because the
    // text is plain ASCII. The lower-case "install7" and upper-case DWORD vary the spelling used
    // in plain.reg.
    for (char c : "Windows Registry Editor Version 5.00\r\n\r\n" + root +
                      "HotSync Manager]\r\n\"install7\"=DWORD:0000000a\r\n") {
        wide += c;
        wide += '\0';
    }
    Put("registry", "utf16.reg", wide);
    // Has a UTF-8 mark but no version line, then a key removal, a value removal and a hex value
    // whose continuation backslash is the last byte of the file.
    Put("registry", "bom-no-end.reg",
        "\xEF\xBB\xBF" + root + "Core]\r\n\"Path\"=\"C:\\\\Palm\"\r\n[-HKEY_CURRENT_USER\\x]\r\n" +
            root + "HotSync Manager]\n\"Install7\"=-\n\"Hex\"=hex:01,\\");
}
void WineRegistries() {
    // The four backslashes leave two in the file, since this format doubles them in key names,
    // where the .reg seeds above have one.
    const std::string palm = "[Software\\\\Palm Computing\\\\Pilot Desktop\\\\";
    // The escapes vary in length on purpose: in \x00e9a a further hex digit follows the four of
    // the escape, while \xc5nn has only two. The last key has escaped brackets in its name, so the
    // first "]" does not end it.
    Put("winereg", "user.reg",
        "WINE REGISTRY Version 2\n;; All keys relative to "
        "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
        "#arch=win64\n\n" +
            palm +
            "Core] 1798982257\n#time=1dd9b84cd3ea892\n\"Path\"=\"C:\\\\Program "
            "Files\\\\Palm\"\n\n" +
            palm +
            "HotSync Manager] 1798982257\n#time=1dd9b84cd51b798\n\"Install3\"=dword:00000001\n\n" +
            palm +
            "Preferences] 1798982361\n@=\"default\"\n\"bin\"=hex:01,02,ff\n"
            "\"LastUserName\"=\"\\xc5nn \\\"q\\\" \\\\ back\"\n\"multi\"=str(7):\"a\\0b\\0\"\n"
            "\"Uni\"=\"\\x00e9a \\1z \\x20ac\"\n\n" +
            palm +
            "Weird\\]Key \\[x\\] \\xe9] 1798982360\n\"na\\\"me\\\\]\"=str(2):\"%HOME%\\\\x\"\n");
    Put("winereg", "open-value.reg",
        "WINE REGISTRY Version 2\n" + palm + "HotSync Manager]\n\"x\"=hex(2):41,00,\\\n  42,00,\\");
}

void Settings() {
    // Bytes 0-3: the mode (bit 7: a recent-file entry; bits 5 and 6: the
    // list read and written through a file) and the lengths of the section
    // name, key name and value to set, which follow.
    Put("settings", "recent-files.ini",
        std::string("\xE1\x00\x00\x0A") + "/x/new.pdb" +
            "[Files]\r\nFile1=/home/ann/a.pdb\r\nFile2=\r\nFile3=C:\\x y\\b.pdb \r\n");
    // The lengths 5, 1 and 3 cut "Other", "k" and "  w" from what follows; the rest is the
    // settings text. That text has section and key names in differing case, a lone "\r" inside a
    // line and an unclosed last section.
    Put("settings", "sections.ini",
        std::string("\x01\x05\x01\x03") + "Other" + "k" + "  w" +
            "; comment\n[Other]\nk = v\n[files]\nFILE1=x\n\n[Files]\nFile1=second\rjunk\n[Other");
    // The lengths 3, 2 and 1 use up "New", "k1" and "v", so no settings text is left. The mode
    // byte is zero, hence the explicit length 4.
    Put("settings", "empty.ini", std::string("\x00\x03\x02\x01", 4) + "Newk1v");
}
} // namespace

// A TrueType face made here from scratch: glyph 0 a square, 1 a triangle,
// 2 empty, 3 a composite of 1 moved and of 0, 4 a composite of 3.
std::string Be(std::uint32_t v, int bytes) {
    // Writes the low bytes of v, high byte first: Be(1000, 2) is 03 E8. A count above 4 serves to
    // fill zeroed fields, as in Be(0, 16); the test on shift is needed because shifting a 32-bit
    // value by 32 or more is undefined.
    std::string s;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        s += static_cast<char>(shift < 32 ? (v >> shift) & 0xFF : 0); // wider than v: zeros
    return s;
}

// A font file of the tables, each at a 4-byte boundary, after the header
// (version, then the search fields the readers take as they are).
std::string FaceFile(const std::string& version, const std::string& rangeShift,
                     const std::vector<std::pair<std::string, std::string>>& tables) {
    // The search fields 64 and 2 fit four to seven tables, 64 being 16 times the largest power of
    // two not above the count. The caller gives the remainder: 7 * 16 - 64 = 48 for Face, 5 * 16 -
    // 64 = 16 for CffFace. Adding a table means changing that argument too.
    std::string file = version + Be(static_cast<std::uint32_t>(tables.size()), 2) + Be(64, 2) +
                       Be(2, 2) + rangeShift;
    // Header and directory take 12 + 16 * n bytes, a multiple of 4, so padding the body alone
    // keeps each table aligned.
    std::size_t at = 12 + 16 * tables.size();
    std::string body;
    for (const auto& [tag, data] : tables) {
        // A directory entry is the tag, a zero checksum, the offset and the length before padding.
        // Tags must have four characters, hence the space in "CFF ".
        file += tag + Be(0, 4) + Be(static_cast<std::uint32_t>(at + body.size()), 4) +
                Be(static_cast<std::uint32_t>(data.size()), 4);
        body += data;
        // Rounds up to a multiple of 4: the 10 bytes of OS/2 become 12.
        body.resize((body.size() + 3) & ~std::size_t{3}, '\0');
    }
    return file + body;
}

// Needs at least one point, as the glyph stores the index of its last one. The bounding box is
// left zero.
std::string SimpleGlyph(const std::vector<std::pair<int, int>>& points) {
    std::string g = Be(1, 2) + Be(0, 8) + Be(static_cast<std::uint32_t>(points.size() - 1), 2) +
                    Be(0, 2);                // one contour, no instructions
    g += std::string(points.size(), '\x01'); // on-curve, two-byte coordinates
    int last = 0;
    for (const auto& p : points) {
        // Coordinates are stored as steps from the previous point, all x before all y. The cast
        // wraps negative steps to two's complement: the triangle's y values 0, 700, 0 become 0,
        // 700 and FD44, which is -700.
        g += Be(static_cast<std::uint16_t>(p.first - last), 2);
        last = p.first;
    }
    last = 0;
    for (const auto& p : points) {
        g += Be(static_cast<std::uint16_t>(p.second - last), 2);
        last = p.second;
    }
    return g;
}

std::string Face(bool longLoca, unsigned fsType) {
    const unsigned moreComponents = 0x0020, wordArgs = 0x0001, xyValues = 0x0002;
    // A contour count of FFFF, that is -1, marks a composite. Glyph 3 needs moreComponents on its
    // first part, or the second would not be read; that second part lacks wordArgs, so its two
    // offsets take one byte each.
    std::vector<std::string> glyphs = {
        SimpleGlyph({{0, 0}, {0, 700}, {500, 700}, {500, 0}}),
        SimpleGlyph({{0, 0}, {250, 700}, {500, 0}}), "",
        Be(0xFFFF, 2) + Be(0, 8) + Be(moreComponents | wordArgs | xyValues, 2) + Be(1, 2) +
            Be(100, 2) + Be(0, 2) + Be(xyValues, 2) + Be(0, 2) + Be(0, 2),
        Be(0xFFFF, 2) + Be(0, 8) + Be(xyValues | 0x0008, 2) + Be(3, 2) + Be(0, 2) +
            Be(0x2000, 2)}; // scaled by a half
    std::string glyf, loca;
    for (const std::string& g : glyphs) {
        // The short form stores half the offset, which works because the padding below keeps each
        // glyph start even. The glyphs start at 0, 36, 68, 68 and 92; the repeated 68 is what
        // makes glyph 2 empty.
        loca += longLoca ? Be(static_cast<std::uint32_t>(glyf.size()), 4)
                         : Be(static_cast<std::uint32_t>(glyf.size() / 2), 2);
        glyf += g;
        glyf.resize((glyf.size() + 3) & ~std::size_t{3}, '\0');
    }
    // One entry more than there are glyphs: the end of the last glyph, from which its length
    // follows.
    loca += longLoca ? Be(static_cast<std::uint32_t>(glyf.size()), 4)
                     : Be(static_cast<std::uint32_t>(glyf.size() / 2), 2);
    // The last field but one tells readers the width of the loca entries, so it must follow
    // longLoca as the loop above does.
    const std::string head = Be(0x00010000, 4) + Be(0x00010000, 4) + Be(0, 4) + Be(0x5F0F3CF5, 4) +
                             Be(0, 2) + Be(1000, 2) + Be(0, 16) + Be(0, 2) + Be(0, 2) + Be(500, 2) +
                             Be(700, 2) + Be(0, 2) + Be(8, 2) + Be(2, 2) + Be(longLoca ? 1 : 0, 2) +
                             Be(0, 2);
    const std::string hhea = Be(0x00010000, 4) + Be(800, 2) + Be(0xFF38, 2) + Be(0, 2) +
                             Be(600, 2) + Be(0, 22) + Be(3, 2); // 3 long metrics
    // Three pairs of advance and side bearing, matching the 3 in hhea, then bare bearings for
    // glyphs 3 and 4, which share the last advance, 250.
    const std::string hmtx =
        Be(600, 2) + Be(0, 2) + Be(500, 2) + Be(0, 2) + Be(250, 2) + Be(0, 2) + Be(0, 2) + Be(0, 2);
    const std::string maxp = Be(0x00005000, 4) + Be(static_cast<std::uint32_t>(glyphs.size()), 2);
    const std::string os2 = Be(0, 2) + Be(500, 2) + Be(400, 2) + Be(5, 2) + Be(fsType, 2);
    // FaceFile keeps this order, and the directory has to be sorted by tag; capitals sort before
    // small letters.
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"OS/2", os2},  {"glyf", glyf}, {"head", head}, {"hhea", hhea},
        {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
    return FaceFile(Be(0x00010000, 4), Be(48, 2), tables);
}

// An INDEX of a CFF table: count, one-byte offsets from 1, the data.
std::string CffIndex(const std::vector<std::string>& items) {
    // An empty INDEX is the two count bytes alone. Otherwise there is one offset more than items,
    // the first being 1: {"A"} gives 00 01 01 01 02 41. One-byte offsets limit the data to 254
    // bytes.
    std::string index = Be(static_cast<std::uint32_t>(items.size()), 2);
    if (items.empty())
        return index;
    index += '\x01';
    std::string data;
    index += '\x01';
    for (const std::string& item : items) {
        data += item;
        index += static_cast<char>(1 + data.size());
    }
    return index + data;
}

// A face of CFF outlines, not CID-keyed, made here from scratch: glyph 0
// a square, 1 blank, 2 a triangle.
std::string CffFace() {
    auto number = [](int v) { return "\x1C" + Be(static_cast<std::uint16_t>(v), 2); };
    const std::string rmoveto = "\x15", rlineto = "\x05", endchar = "\x0E";
    const std::vector<std::string> glyphs = {
        number(0) + number(0) + rmoveto + number(500) + number(0) + rlineto + number(0) +
            number(700) + rlineto + number(-500) + number(0) + rlineto + endchar,
        endchar,
        number(0) + number(0) + rmoveto + number(250) + number(700) + rlineto + number(250) +
            number(-700) + rlineto + endchar};
    const std::string privateDict = "\x8B\x14"; // default width 0
    // Offsets as five-byte integers, so that the top dictionary's size is
    // known before them.
    auto offset = [](std::size_t v) { return "\x1D" + Be(static_cast<std::uint32_t>(v), 4); };
    const std::string head = std::string("\x01\x00\x04\x01", 4) + CffIndex({"A"});
    // The 17 placeholder bytes equal the size of the real top dictionary: three offsets of 5 bytes
    // and two operators. An added entry must change this number, or the offsets below will be
    // wrong.
    const std::size_t topSize = CffIndex({std::string(17, 'x')}).size();
    // The two 2s are the empty string and global subroutine INDEXes. This gives 10 + 22 + 4 = 36
    // for the glyphs, and the private dictionary follows them.
    const std::size_t charStrings = head.size() + topSize + 2 + 2;
    const std::string charStringIndex = CffIndex(glyphs);
    const std::string top = offset(charStrings) + "\x11" + offset(privateDict.size()) +
                            offset(charStrings + charStringIndex.size()) + "\x12";
    const std::string cff =
        head + CffIndex({top}) + CffIndex({}) + CffIndex({}) + charStringIndex + privateDict;

    const std::string headTable = Be(0x00010000, 4) + Be(0x00010000, 4) + Be(0, 4) +
                                  Be(0x5F0F3CF5, 4) + Be(0, 2) + Be(1000, 2) + Be(0, 16) +
                                  Be(0, 2) + Be(0, 2) + Be(500, 2) + Be(700, 2) + Be(0, 2) +
                                  Be(8, 2) + Be(2, 2) + Be(0, 2) + Be(0, 2);
    const std::string hhea = Be(0x00010000, 4) + Be(800, 2) + Be(0xFF38, 2) + Be(0, 2) +
                             Be(600, 2) + Be(0, 22) + Be(3, 2);
    const std::string hmtx = Be(600, 2) + Be(0, 2) + Be(250, 2) + Be(0, 2) + Be(500, 2) + Be(0, 2);
    const std::string maxp = Be(0x00005000, 4) + Be(static_cast<std::uint32_t>(glyphs.size()), 2);
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"CFF ", cff}, {"head", headTable}, {"hhea", hhea}, {"hmtx", hmtx}, {"maxp", maxp}};
    return FaceFile("OTTO", Be(16, 2), tables);
}

// The TrueType seeds differ only in loca width and in the embedding bits of OS/2: none, 0x0008 and
// 0x0002.
void FontFaces() {
    Put("fontface", "cff.otf", CffFace());
    Put("fontface", "short-loca.ttf", Face(false, 0));
    Put("fontface", "long-loca.ttf", Face(true, 0x0008));
    Put("fontface", "restricted.ttf", Face(false, 0x0002));
}

// Byte 0 as CheckClipboardBytes reads it, then the text and the HTML.
void Clipboards() {
    // The low seven bits give the text's share of all bytes in 127ths, rounded up: text alone
    // gives 0xFF, HTML alone 0x80. The test on all avoids dividing by zero when both are empty.
    auto both = [](const std::string& text, const std::string& html) {
        const std::size_t all = text.size() + html.size();
        const int split = all ? static_cast<int>((text.size() * 0x7F + all - 1) / all) : 0;
        return std::string(1, static_cast<char>(0x80 | split)) + text + html;
    };
    Put("clipboard", "text.bin", both("a\tb\r\n\"two\nlines\"\t\"q\"\"\"\n", ""));
    // The same cells in both forms, but the tab and the line break inside cells survive only in
    // the HTML; the text has spaces there.
    Put("clipboard", "office.bin",
        both(
            "  pad  \ta b\ttwo lines\nsay \"hi\"\t\tx\nwide\t\tend\n",
            "<table cellspacing=\"0\">\n<tr><td>  pad  </td><td>a\tb</td><td>two<br>lines</td></tr>"
            "\n<tr><td>say &quot;hi&quot;</td><td><br></td><td>x</td></tr>\n<tr><td "
            "colspan=2>wide</td><td>end</td></tr>\n</table>"));
    // No text at all, only HTML with a comment, a style block, a cell spanning rows, entities and
    // a table nested in a cell.
    Put("clipboard", "spans.bin",
        both("", "<!-- x --><style>p{}</style><table style=\"white-space:pre-wrap\"><tr><td "
                 "rowspan=\"2\">&nbsp;a &#233;&euro;</td><td>b<p>c</p></td></tr><tr><td>d<table>"
                 "<tr><td>e</td></tr></table></td></tr></table>"));
}

// Each writer fills folders of its own, so their order is free as long as Root is set first. A
// wrong argument count writes nothing and returns 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    Root = argv[1];
    Databases();
    Users();
    Imports();
    Registries();
    WineRegistries();
    Settings();
    JsonLines();
    Guesses();
    FontFaces();
    Clipboards();
    return 0;
}
