/*
 * Turns a cell table into positioned texts page by page, then groups the pages into print jobs.
 * LayoutPrintPages splits the rows into bands and, within each band, the fields into groups, so
 * pages run across all fields before moving down to further records. Every text goes through
 * PrintCellText and CutToWidth, which asks the measure how much of it fits. PlanPrintJobs works on
 * the finished list and refers to pages by index, so that list must keep its order afterwards.
 */
#include "print/PrintLayout.h"

using namespace PrintMetrics;

TPrintArea PrintAreaFromMillimetres(int widthMm, int heightMm) {
    return {widthMm * 10, heightMm * 10 - 100};
}

int PrintColumnWidth(const TCellTable& table, int c) {
    if (c == 0)
        return NumberColumnWidth;
    // Multiplying before dividing keeps the precision in integers: a screen width of 33 gives 7326
    // / 100 = 73.
    return table.ColWidths(c) * 222 / 100;
}

std::size_t TTextMeasure::CutLength(TPrintFont font, const std::string& text, int room) const {
    if (TextWidth(font, text) <= room)
        return std::string::npos;
    // The whole text has just failed to fit, which is what the bisection requires of its upper
    // bound.
    return LongestFittingLength(text.size(), [&](std::size_t length) {
        return TextWidth(font, text.substr(0, length) + '~') <= room;
    });
}

std::string CutToWidth(const TTextMeasure& measure, TPrintFont font, int maxWidth,
                       const std::string& text) {
    if (maxWidth <= 0)
        return text;
    // The reserve counts for uncut texts too: with maxWidth 222, a text 210 wide is cut because
    // the room is 202.
    const std::size_t length = measure.CutLength(font, text, maxWidth - CutReserve);
    if (length == std::string::npos)
        return text;
    // Only what is printed is copied: a long text keeps a small part.
    std::string cut;
    cut.reserve(length + 1);
    cut.append(text, 0, length);
    cut += '~';
    return cut;
}

void PrintCellText(TPrintPage& page, const TTextMeasure& measure, TPrintFont font, int x, int y,
                   int maxWidth, const std::string& text) {
    page.Texts.push_back({x, y, font, CutToWidth(measure, font, maxWidth, text)});
}

std::vector<TPrintPage> LayoutPrintPages(const TCellTable& table, const std::string& databaseName,
                                         const TTextMeasure& measure, TPrintArea area) {
    std::vector<TPrintPage> pages;
    const int lastRow = table.RowCount() - 1;
    const int lastField = table.ColCount() - 1;
    // Row 0 holds the field names and column 0 the record numbers, so a single row or column
    // leaves nothing to print. Past this check at least one page exists, which the closing line
    // relies on.
    if (lastRow < 1 || lastField < 1)
        return pages;

    int firstRow = 1;
    int band = 1;
    int row = firstRow;
    int y = FirstRecordY;
    while (firstRow <= lastRow) {
        int group = 1;
        int firstCol = 1;
        while (firstCol <= lastField) {
            TPrintPage& page = pages.emplace_back();
            const std::string label = std::to_string(band) + "." + std::to_string(group);
            page.Band = band;
            page.Group = group;
            page.Title = "Velmo-PC Page " + label;

            PrintCellText(page, measure, TPrintFont::Heading, LeftX, HeadingY, 0, databaseName);
            PrintCellText(page, measure, TPrintFont::Heading, PageLabelX, HeadingY, 0,
                          "Page " + label);

            // Whole columns while they end inside the page; the first one
            // goes on the page even when it is wider than the page.
            int lastCol = firstCol;
            int width = NumberColumnWidth + LeftX + PrintColumnWidth(table, firstCol);
            while (lastCol < lastField &&
                   width + PrintColumnWidth(table, lastCol + 1) < area.Width) {
                ++lastCol;
                width += PrintColumnWidth(table, lastCol);
            }

            int x = FirstFieldX;
            for (int c = firstCol; c <= lastCol; ++c) {
                const int w = PrintColumnWidth(table, c);
                PrintCellText(page, measure, TPrintFont::Body, x, FieldNameY, w, table.Cells(c, 0));
                x += w;
            }

            row = firstRow;
            y = FirstRecordY;
            // The test comes last so that each page takes at least one record and the bands always
            // advance, however low the area. With a height of 2670, records stand at 200 to 2600,
            // 49 in all.
            do {
                PrintCellText(page, measure, TPrintFont::Body, LeftX, y, 0, table.Cells(0, row));
                x = FirstFieldX;
                for (int c = firstCol; c <= lastCol; ++c) {
                    const int w = PrintColumnWidth(table, c);
                    PrintCellText(page, measure, TPrintFont::Body, x, y, w, table.Cells(c, row));
                    x += w;
                }
                ++row;
                y += LineStep;
            } while (row <= lastRow && y <= area.Height - LineStep);

            page.FirstRow = firstRow;
            page.LastRow = row - 1;
            page.FirstCol = firstCol;
            page.LastCol = lastCol;
            firstCol = lastCol + 1;
            ++group;
        }
        ++band;
        // Every group of the band stops at the same row, since that depends on the height alone,
        // so the last group's row starts the next band.
        firstRow = row;
    }

    // One empty line below the last record of the very last page.
    y += LineStep;
    PrintCellText(pages.back(), measure, TPrintFont::Body, LeftX, y, 0, "Velmo-PC");
    return pages;
}

std::vector<TPrintJob> PlanPrintJobs(const std::vector<TPrintPage>& pages, bool intoOneFile) {
    std::vector<TPrintJob> jobs;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (!intoOneFile || jobs.empty())
            jobs.push_back({pages[i].Title, {}});
        jobs.back().Pages.push_back(i);
    }
    return jobs;
}
