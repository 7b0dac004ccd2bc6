#pragma once

#include <string>

#include "document/CellTable.h"
#include "document/Search.h"

// What Replace looks for and what it puts in its place. Texts are code page
// 1252 bytes; an empty Find never matches.
struct TReplaceRule {
    std::string Find;
    std::string With;
    int Column = 0;         // 0: every field; k: field k only
    bool MatchCase = false; // else only a..z and A..Z are alike, as in Find
    bool WholeCell = false; // the cell must hold the text and nothing else
};

// How many cells a replace changed, and how many of those it cut to the
// limit because they would have grown past it.
struct TReplaceCount {
    int Changed = 0;
    int Cut = 0;
};

bool CellMatches(const std::string& cell, const TReplaceRule& rule);

// Find Next of Replace: as FindNextCell, with the rule's way of matching.
bool FindNextMatch(const TCellTable& table, const TReplaceRule& rule, TSearchState& state);

// The cell's text with every match replaced, left to right, none
// overlapping; cut is set when the result grew past kCellTextLimit and was
// cut to it. A text that matches nowhere comes back as it was.
std::string ReplaceMatches(const std::string& cell, const TReplaceRule& rule, bool& cut);

// Replaces the matches in cell (c, r) when it lies in the rule's fields.
TReplaceCount ReplaceInCell(TCellTable& table, int c, int r, const TReplaceRule& rule);
// Every match in the rule's fields, announced row by row. Modified and the
// undo step are the caller's.
TReplaceCount ReplaceAll(TCellTable& table, const TReplaceRule& rule);

// "12 cells changed, 1 cut to 199 characters".
std::string ReplaceCountText(const TReplaceCount& count);
