/*
 * Checks what GuessText concludes from the raw bytes of a text: charset, byte order mark, layout,
 * separator, editor type and number of comment lines. The tables pair a small byte string with the
 * expected outcome, and a loop calls GuessText once for each row. An empty Unsure means that the
 * guess was made; otherwise it gives the reason why the separator could not be told. The last test
 * hands in choices beforehand, then a text longer than kGuessSample.
 */
#include <gtest/gtest.h>
#include <string>

#include "textio/TextGuess.h"

namespace {
using namespace std::string_literals;

// One small file per decision of the guess.
TEST(TextGuessTest, OneFixturePerDecision) {
    const struct {
        const char* What;
        // The UTF-16 rows hold zero bytes, so they need the s suffix: a plain literal would end at
        // its first zero. The little-endian literal is also written in pieces, because an 'a'
        // right after \xFE would be read as another hex digit, and a '1' right after \0 as another
        // octal one.
        std::string Bytes;
        TTextCharset Charset;
        bool Bom;
        TTextLayout Layout;
        char Separator;
        // 1, 2 and 3 stand for the editor's comma, semicolon and tab exports. 0 is expected as
        // soon as one detail does not fit, such as LF line ends, unquoted cells with commas or a
        // missing last CR LF.
        int EditorType;
        // Lines to skip before the first record. Two '#' lines above "a|b" give 2, while
        // "#id,name" above "1,Ann" gives 0 because it is the header.
        int CommentLines;
    } cases[] = {
        {"ascii comma", "a,b,c\n1,2,3\n", TTextCharset::Utf8, false, TTextLayout::Separated, ',', 0,
         0},
        {"utf-8", "name;city\nAnn;Ribeir\xC3\xA3o\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, ';', 0, 0},
        {"utf-8 mark", "\xEF\xBB\xBFx|y\n1|2\n", TTextCharset::Utf8, true, TTextLayout::Separated,
         '|', 0, 0},
        {"utf-16le mark",
         "\xFF\xFE"
         "a\0\t\0b\0\n\0"
         "1\0\t\0"
         "2\0\n\0"s,
         TTextCharset::Utf16Le, true, TTextLayout::Separated, '\t', 0, 0},
        {"utf-16be mark", "\xFE\xFF\0a\0;\0b\0\n"s, TTextCharset::Utf16Be, true,
         TTextLayout::Separated, ';', 0, 0},
        {"not utf-8: cp1252", "a;b\n\xE9t\xE9;x\n", TTextCharset::Cp1252, false,
         TTextLayout::Separated, ';', 0, 0},
        {"json lines", "\n  {\"a\": 1}\n", TTextCharset::Utf8, false, TTextLayout::JsonLines, ',',
         0, 0},
        {"colon", "root:x:0\nbin:x:1\n", TTextCharset::Utf8, false, TTextLayout::Separated, ':', 0,
         0},
        // A comma inside quotes does not count; the semicolon does.
        {"quoted comma", "\"Smith, J\";12\n\"Doe, A\";13\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, ';', 0, 0},
        // Decimal commas under a header that has none.
        {"decimal commas", "x;y\n1,5;2,5\n3,5;4,5\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, ';', 0, 0},
        {"words of sentences", "just one field\nand no separator\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, ',', 0, 0},
        {"blank columns", "USER  PID COMMAND\nroot    1 /sbin/init splash\nroot    2 [kthreadd]\n",
         TTextCharset::Utf8, false, TTextLayout::Separated, kBlanks, 0, 0},
        {"one field", "name\nAnn\nBob\n", TTextCharset::Utf8, false, TTextLayout::Separated, ',', 0,
         0},
        {"leading comments", "# made by hand, today\n# x\na|b\nc|d\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, '|', 0, 2},
        // A '#' line with the records' fields is their header.
        {"header with #", "#id,name\n1,Ann\n2,Bob\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, ',', 0, 0},
        // Short records are filled; the first has every field.
        {"short records", "a,b,c\n1,2\n3,4,5\n6,7,8\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, ',', 0, 0},
        // The editor's own exports of each type.
        {"editor comma", "\"Name\",\"Phone\"\r\n\"Ann\",\"\"\r\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, ',', 1, 0},
        {"editor semicolon", "\"Name\";\"Phone\"\r\n\"Ann\xE9\";\"1\"\r\n", TTextCharset::Cp1252,
         false, TTextLayout::Separated, ';', 2, 0},
        {"editor tab", "Name\tPhone\r\nAnn\t123\r\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, '\t', 3, 0},
        {"editor one field", "\"Name\"\r\n\"Ann\"\r\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, ',', 1, 0},
        {"editor utf-8 with mark", "\xEF\xBB\xBF\"N\xC3\xA9\",\"P\"\r\n\"a\",\"b\"\r\n",
         TTextCharset::Utf8, true, TTextLayout::Separated, ',', 1, 0},
        // What the export could not have written is RFC 4180.
        {"doubled quote", "\"a\",\"b\"\r\n\"He said \"\"hi\"\"\",\"x\"\r\n", TTextCharset::Utf8,
         false, TTextLayout::Separated, ',', 0, 0},
        {"quoted line break", "\"a\",\"b\"\r\n\"two\r\nlines\",\"x\"\r\n", TTextCharset::Utf8,
         false, TTextLayout::Separated, ',', 0, 0},
        {"bare cells, CR LF", "a,b\r\nc,d\r\n", TTextCharset::Utf8, false, TTextLayout::Separated,
         ',', 0, 0},
        {"quoted, LF", "\"a\",\"b\"\n\"c\",\"d\"\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, ',', 0, 0},
        {"tab with quotes, CR LF", "a\t\"b\"\r\nc\td\r\n", TTextCharset::Utf8, false,
         TTextLayout::Separated, '\t', 0, 0},
        {"last line without CR LF", "\"a\",\"b\"\r\n\"c\",\"d\"", TTextCharset::Utf8, false,
         TTextLayout::Separated, ',', 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TTextGuess g = GuessText(c.Bytes, true);
        EXPECT_EQ(g.Unsure, "");
        EXPECT_EQ(g.Charset, c.Charset);
        EXPECT_EQ(g.Bom, c.Bom);
        EXPECT_EQ(g.Layout, c.Layout);
        // A JSON Lines row carries only fillers in the three remaining fields, so they are
        // compared for separated text alone.
        if (c.Layout == TTextLayout::Separated) {
            EXPECT_EQ(SeparatorName(g.Separator), SeparatorName(c.Separator));
            EXPECT_EQ(g.EditorType, c.EditorType);
            EXPECT_EQ(g.CommentLines, c.CommentLines);
        }
    }
}

TEST(TextGuessTest, RefusesWhatItCannotTell) {
    const struct {
        const char* What;
        std::string Bytes;
        // The whole message is compared, with the smallest and largest number of fields each
        // candidate gives. In the ragged case the four lines have 3, 5, 1 and 4 fields by comma,
        // hence "1 to 5", and 1, 1, 2 and 1 by semicolon, hence "1 to 2".
        const char* Unsure;
    } cases[] = {
        {"two separators equally good", "a,b;c\nd,e;f\n",
         "cannot tell the separator (comma gives 2 fields a record, semicolon 2)"},
        {"ragged under every separator", "a,b,c\nd,e,f,g,h\ni;j\nk,l,m,n\n",
         "cannot tell the separator (comma gives 1 to 5 fields a record, semicolon 1 to 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(GuessText(c.Bytes, true).Unsure, c.Unsure);
    }
}

TEST(TextGuessTest, GivenChoicesStandAndOnlyTheSampleDecides) {
    TTextChoices given;
    given.Separator = ';';
    given.Charset = TTextCharset::Cp1252;
    given.Header = false;
    // The same bytes are refused above as two separators equally good; the given semicolon settles
    // it. They are plain ASCII, which the first table expects as Utf8, so Cp1252 here can only
    // come from the given choice.
    const TTextGuess g = GuessText("a,b;c\nd,e;f\n", true, given);
    EXPECT_EQ(g.Unsure, "");
    EXPECT_EQ(g.Separator, ';');
    EXPECT_EQ(g.Charset, TTextCharset::Cp1252);
    EXPECT_FALSE(g.Header);

    // A record cut by the end of the sample, and a character cut in two,
    // say nothing against what came before.
    std::string big;
    // Each record is 10 bytes, so the text ends at most 9 bytes past kGuessSample and the insert
    // position below lies inside it.
    while (big.size() < kGuessSample)
        big += "caf\xC3\xA9,x,y\n";
    // Puts the first byte of a two-byte character at the last place of the sample and its second
    // byte just outside. The extra fields x,y,z,w also fall outside, so they must not count
    // against the comma.
    big.insert(kGuessSample - 1, "\xC3\xA9,x,y,z,w\n");
    const TTextGuess cut = GuessText(big, false);
    EXPECT_EQ(cut.Unsure, "");
    EXPECT_EQ(cut.Charset, TTextCharset::Utf8);
    EXPECT_EQ(cut.Separator, ',');
}
} // namespace
