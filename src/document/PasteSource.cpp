/*
 * Weighs the clipboard's plain text against its HTML once, in the constructor, and answers later
 * calls from what it kept. The text's shape is worked out first, because cells are merged only
 * when it equals the table's. From then on a table found in the HTML goes before the text in
 * OneCell, CellText and PasteAt. FillRange stands apart and writes one text over a range.
 */
#include "document/PasteSource.h"

#include <algorithm>

#include "document/Cp1252.h"
#include "document/HtmlTable.h"

// The text is kept as a view, so the caller's buffer must outlive this object.
TPasteSource::TPasteSource(std::optional<std::string_view> text,
                           std::optional<std::string_view> html, bool exact)
    : Text_(text) {
    if (Text_) {
        Block_Text_ = IsBlockText(*Text_);
        TextShape_ = Block_Text_ ? ShapeOfTabText(*Text_) : TTextShape{1, 1};
    }
    if (!html || exact)
        return;
    Block_ = ReadHtmlTable(*html, kPastedCellLimit);
    if (!Block_ || !Text_)
        return;
    if (TextShape_ != TTextShape{Block_->Height, Block_->Width})
        return; // the HTML whole
    auto merge = [&](long long c, long long r, const std::string& cell) {
        // Height also counts rows that Rows does not hold, so equal shapes alone do not make r a
        // valid index.
        if (r >= static_cast<long long>(Block_->Rows.size()))
            return;
        auto& row = Block_->Rows[r];
        if (c < static_cast<long long>(row.size()) && SameButBlanks(cell, row[c]))
            row[c] = cell;
    };
    if (Block_Text_)
        ForEachTabTextCell(*Text_, static_cast<long long>(Block_->Rows.size()), kPastedCellLimit,
                           merge);
    else
        merge(0, 0, Utf8ToCp1252(*Text_, kPastedCellLimit));
}

bool TPasteSource::OneCell() const {
    if (Block_)
        return Block_->Height == 1 && Block_->Width == 1;
    return Text_ && TextShape_.Rows <= 1 && TextShape_.Cols <= 1;
}

std::string TPasteSource::CellText(std::size_t limit) const {
    if (Block_) {
        std::string cell =
            Block_->Rows.empty() || Block_->Rows[0].empty() ? std::string() : Block_->Rows[0][0];
        if (cell.size() > limit)
            cell.resize(limit);
        return cell;
    }
    if (!Text_)
        return std::string();
    if (Block_Text_)
        return TabTextCell(*Text_, 0, 0, limit);
    return Utf8ToCp1252(*Text_, limit);
}

TPasteResult TPasteSource::PasteAt(TCellTable& t, int col, int row) {
    // The cells are moved out here, so ask OneCell or CellText before pasting, and paste once.
    if (Block_)
        return PasteBlock(t, col, row, std::move(*Block_));
    if (Block_Text_) // its shape was read already
        return PasteTabText(t, col, row, *Text_, TextShape_);
    return PasteTabText(t, col, row, Text_ ? *Text_ : std::string_view());
}

void FillRange(TCellTable& t, const TCellRange& range, const std::string& text) {
    // Clipped first, so that the rewrite spans exactly the cells the loop assigns.
    const TCellRange r = ClipToData(range, t);
    if (r.Empty())
        return;
    const std::string_view cell = std::string_view(text).substr(0, MaxPastedText);
    TCellTable::TRewrite rewrite(t, r);
    for (int y = r.Top; y <= r.Bottom; ++y)
        for (std::string& target : t.RowForRewrite(y).subspan(r.Left, r.Cols()))
            target.assign(cell);
}
