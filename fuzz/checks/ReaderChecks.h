#pragma once

#include <cstddef>
#include <string>

// Each check feeds one reader with arbitrary bytes and then checks what the
// reader made of them, writing back and reading again where the reader has a
// writer. The result is empty when everything holds, else a short account of
// what broke. The fuzz targets abort on a non-empty result; the regression
// tests feed the inputs the fuzzers once found through the same checks.

// Bytes as a database file: Open, and for a file that opened, Save as
// another file and Open that again, which must give the same table as far
// as the file layout keeps it. The rescue of the same bytes must account
// for every record the list names.
std::string CheckDatabaseBytes(const unsigned char* data, std::size_t size);

// Byte 0 is the length (mod 33) of the last user's name, the name follows,
// the rest is users.dat.
std::string CheckUsersDatBytes(const unsigned char* data, std::size_t size);

// Byte 0 picks the import type (bits 0-1), the answer to the format
// question (bit 2: Cancel) and a long filler before the text so that it
// crosses the point where the import reads its next piece (high half 4;
// byte 1 then says how far into the text that point lies). The rest is the
// text file. The table must be what a plain byte-by-byte reading of the
// rules gives.
std::string CheckImportBytes(const unsigned char* data, std::size_t size);

// Bytes as the stand-in registry file: read, written back unchanged, one
// value set, read again.
std::string CheckRegistryBytes(const unsigned char* data, std::size_t size);

// Bytes as a Wine prefix's user.reg: read, kept as it was, one value set,
// read again; every other value reads as before.
std::string CheckWineRegistryBytes(const unsigned char* data, std::size_t size);

// Bytes 0-3 say which value to set and how long its names are (bit 7 of
// byte 0: a recent-file entry); the names and the value follow, then the
// settings file. Read, written back, one value set, read again; and with
// bits 5 and 6 of byte 0 set, the recent-file list read from such a file,
// one file added, written, read.
std::string CheckSettingsBytes(const unsigned char* data, std::size_t size);

// Bytes as a JSON Lines file for the command-line import: a refused file
// leaves the document as it was; an imported table is written out again,
// which must be UTF-8 and read back as the same table.
std::string CheckJsonLinesBytes(const unsigned char* data, std::size_t size);

// Bytes as a TrueType font file for the PDF writer: a face it takes is
// embedded with every glyph drawn whole and the file's structure sound.
std::string CheckFontFaceBytes(const unsigned char* data, std::size_t size);

struct TReaderCheck {
    const char* Name; // the fuzz target is fuzz_<Name>
    std::string (*Check)(const unsigned char* data, std::size_t size);
};
extern const TReaderCheck ReaderChecks[];
extern const std::size_t ReaderCheckCount;

// Byte 0: bit 7 offers the HTML flavour, bits 0-6 where the rest splits
// into the plain text and the HTML. Pasted into a small table: nothing
// outside the pasted block changes, no cell is longer than a paste keeps,
// and the block copied out as text and as HTML reads back the same.
std::string CheckClipboardBytes(const unsigned char* data, std::size_t size);

// Bytes as a text file imported with no type: the guess, then the reader it
// names. A refusal has its reason and, when the guess was not sure, leaves
// the table; an import gives a table within the limits, and the preview of
// the same bytes shows its first records.
std::string CheckGuessBytes(const unsigned char* data, std::size_t size);
