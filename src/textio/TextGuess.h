#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What a text file holds, told from its first bytes: the encoding, JSON
// Lines or separated text, the separator, the quoting and leading comment
// lines. The one guess behind every way a text file comes in without a
// type: velmo import, the editor's Open and drop, File > Import's preview.

enum class TTextCharset { Utf8, Utf16Le, Utf16Be, Cp1252 };
enum class TTextLayout { Separated, JsonLines };

// As a separator: runs of blanks and tabs, leading ones ignored.
inline constexpr char kBlanks = ' ';

// No more than this much of a file decides.
inline constexpr std::size_t kGuessSample = 64 * 1024;

struct TTextGuess {
    TTextCharset Charset = TTextCharset::Utf8;
    bool Bom = false; // the bytes start with the charset's byte-order mark
    TTextLayout Layout = TTextLayout::Separated;
    char Separator = ','; // kBlanks for runs of blanks
    // 1 comma, 2 semicolon, 3 tab: the file is one the editor's own export
    // could have written, and is read by that type's rules; 0: RFC 4180.
    int EditorType = 0;
    int CommentLines = 0; // leading lines that start with '#'
    bool Header = true;   // the first record holds the field names
    // Why the separator cannot be told ("cannot tell the separator (comma
    // gives 3 to 5 fields a record, semicolon 1 to 2)"); "" when sure.
    std::string Unsure;
};

// What the user said; each given choice stands instead of the guess.
struct TTextChoices {
    std::optional<TTextCharset> Charset;
    std::optional<TTextLayout> Layout;
    std::optional<char> Separator;
    std::optional<bool> EditorQuoting;
    std::optional<bool> Header;
};

// File > Import's preview window: shown for path's bytes (the whole file);
// the choices the user took, each of them given, or nullopt for Cancel.
using TImportPreviewer =
    std::function<std::optional<TTextChoices>(const std::string& path, const std::string& bytes)>;

// Guesses from head, the first bytes of a file (only the first kGuessSample
// are looked at); whole says head is all of it.
TTextGuess GuessText(std::string_view head, bool whole, const TTextChoices& given = {});

// "comma", "semicolon", "tab", "pipe", "colon", "blanks", or the character
// in quotes.
std::string SeparatorName(char separator);
// "UTF-8", "UTF-16LE", "UTF-16BE", "cp1252".
const char* CharsetName(TTextCharset charset);
