#pragma once

#include <string>
#include <vector>

#include "document/Document.h"

// A table whose cells name their place ("c2r3"), whose field names are "F1",
// "F2", ... and whose record numbers are written; column 0 is 34 wide, field
// c widthOf(c).
template <class W> TDocument MakePlaceNamedDoc(int fields, int records, W widthOf) {
    TDocument doc;
    TCellTable& t = doc.Table;
    t.SetColCount(fields + 1);
    t.SetRowCount(records + 1);
    t.SetColWidth(0, 34);
    for (int c = 1; c <= fields; ++c) {
        t.SetCell(c, 0, "F" + std::to_string(c));
        t.SetColWidth(c, widthOf(c));
        for (int r = 1; r <= records; ++r)
            t.SetCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
    }
    WriteRecordNumbers(t, 1);
    return doc;
}

// A table of the given rows of field texts (row 0 the field names), with
// written record numbers.
inline TDocument MakeDocument(const std::vector<std::vector<std::string>>& rows) {
    TDocument doc;
    doc.Table.SetColCount(static_cast<int>(rows[0].size()) + 1);
    doc.Table.SetRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            doc.Table.SetCell(static_cast<int>(c) + 1, static_cast<int>(r), rows[r][c]);
    WriteRecordNumbers(doc.Table);
    return doc;
}

// Everything a table shows, for comparing before and after.
struct TTableShot {
    std::vector<std::vector<std::string>> Cells; // [r][c]
    std::vector<int> Widths;
    int Col = 0, Row = 0;
    friend bool operator==(const TTableShot&, const TTableShot&) = default;
};

inline TTableShot Shot(const TCellTable& t) {
    TTableShot s;
    for (int r = 0; r < t.RowCount(); ++r)
        s.Cells.emplace_back(t.RowCells(r).begin(), t.RowCells(r).end());
    for (int c = 0; c < t.ColCount(); ++c)
        s.Widths.push_back(t.ColWidths(c));
    s.Col = t.Col();
    s.Row = t.Row();
    return s;
}
