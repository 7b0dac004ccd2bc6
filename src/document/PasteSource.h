#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "document/CellRange.h"
#include "document/TabText.h"

// What a paste takes from the clipboard's two flavours, the plain text
// (tab-separated) and the HTML, both UTF-8 and each missing when not
// offered. Office suites offer both, and each loses something: the plain
// text of one keeps blanks but turns tabs and line breaks inside cells into
// blanks, the HTML folds blanks. So when both give a table of the same rows
// and columns, each cell comes from the plain text where the two differ
// only in blanks, from the HTML otherwise; when their shapes differ, the
// HTML is taken whole; with no table in the HTML, the plain text.
class TPasteSource {
public:
    // exact: the plain text is known to hold every cell as it was (the
    // program's own copy); the HTML is then not read at all.
    TPasteSource(std::optional<std::string_view> text, std::optional<std::string_view> html,
                 bool exact = false);

    // Nothing to paste: no text and no table.
    bool Empty() const { return !Block_ && !Text_; }
    // Exactly one cell: one line without tabs, or a table of one cell.
    bool OneCell() const;
    // That one cell's text, code page 1252, at most limit characters. One
    // line without tabs goes in as it stands, quotes and all.
    std::string CellText(std::size_t limit) const;
    // Puts the block into the table at (col, row), as PasteBlock does.
    TPasteResult PasteAt(TCellTable& t, int col, int row);

private:
    std::optional<std::string_view> Text_;
    bool Block_Text_ = false; // the text holds a tab or a line break
    TTextShape TextShape_;
    std::optional<TTextBlock> Block_; // from the HTML (cells of the text merged in)
};

// Fills every data cell of range with text, each cut to MaxPastedText
// characters, as one change.
void FillRange(TCellTable& t, const TCellRange& range, const std::string& text);
