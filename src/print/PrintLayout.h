#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "document/CellTable.h"

// The printed pages of a table, worked out without any window system. All
// positions and sizes are in tenths of a millimetre from the top left corner
// of the printable area, x to the right, y downward; a text is placed by its
// top left corner.

enum class TPrintFont { Heading, Body };

// Measures texts as the printer will draw them.
class TTextMeasure {
public:
    virtual ~TTextMeasure() = default;
    // Width of text (code page 1252 bytes) in the given font, in 0.1 mm.
    virtual int TextWidth(TPrintFont font, const std::string& text) const = 0;
    // How much of text is printed in a room of the given width: npos when
    // it fits whole, else the length of the longest beginning that fits
    // with a "~" after it (0 when none does, or the text is empty). This one measures each
    // try with TextWidth; a measure that knows its font can be quicker.
    virtual std::size_t CutLength(TPrintFont font, const std::string& text, int room) const;
};

// The longest of the lengths 0 to size - 1 that fits, where 0 counts as
// fitting and size as not. A text grows wider with every character, so
// bisecting finds the same length as trying one character less at a time,
// with far fewer tries (a full table has 100000 cells).
template <class Fits> std::size_t LongestFittingLength(std::size_t size, const Fits& fits) {
    std::size_t good = 0;
    std::size_t bad = size;
    while (bad - good > 1) {
        const std::size_t mid = good + (bad - good) / 2;
        if (fits(mid))
            good = mid;
        else
            bad = mid;
    }
    return good;
}

namespace PrintMetrics {
constexpr int LeftX = 200;       // record numbers and the database name
constexpr int PageLabelX = 1500; // "Page P.Q"
constexpr int HeadingY = 50;
constexpr int FieldNameY = 150;
constexpr int FirstRecordY = 200;
constexpr int LineStep = 50;
constexpr int NumberColumnWidth = 120;
constexpr int FirstFieldX = LeftX + NumberColumnWidth;
constexpr int CutReserve = 20; // kept free at the right of a cut text
constexpr int HeadingHeight = 80;
constexpr int BodyHeight = 29;
} // namespace PrintMetrics

struct TPrintText {
    int X = 0;
    int Y = 0;
    TPrintFont Font = TPrintFont::Body;
    std::string Text; // as printed, cut where it had to be
};

struct TPrintPage {
    int Band = 0;                  // P: the band of rows, from 1
    int Group = 0;                 // Q: the group of columns within the band, from 1
    std::string Title;             // of its print job: "Velmo-PC Page P.Q"
    int FirstRow = 0, LastRow = 0; // records on the page
    int FirstCol = 0, LastCol = 0; // fields on the page
    std::vector<TPrintText> Texts; // in drawing order
};

// The usable width and height of a printable area given in whole millimetres.
struct TPrintArea {
    int Width = 0;  // W
    int Height = 0; // H: the bottom 10 mm are kept free
};
TPrintArea PrintAreaFromMillimetres(int widthMm, int heightMm);

// 120 for column 0; else the screen width x 2.22, the remainder dropped.
int PrintColumnWidth(const TCellTable& table, int c);

// The text as it is printed in a room of maxWidth: unchanged when it fits
// with the reserve, else cut before a "~" that counts in the fit, down to
// "~" alone. A maxWidth of 0 (or less) leaves the text whole.
std::string CutToWidth(const TTextMeasure& measure, TPrintFont font, int maxWidth,
                       const std::string& text);

// Puts one text on the page, cut as CutToWidth says.
void PrintCellText(TPrintPage& page, const TTextMeasure& measure, TPrintFont font, int x, int y,
                   int maxWidth, const std::string& text);

// Every page of the table, in the order of its print jobs. A table with no
// record or no field gives no page.
std::vector<TPrintPage> LayoutPrintPages(const TCellTable& table, const std::string& databaseName,
                                         const TTextMeasure& measure, TPrintArea area);

// A print job: its title and the pages it holds, by index.
struct TPrintJob {
    std::string Title;
    std::vector<std::size_t> Pages;
};
// A job of its own for every page, titled with the page's title; or, for a
// printer that writes into a file, one job of all pages in their order (a
// job per page would write the file anew each time and keep only the last).
std::vector<TPrintJob> PlanPrintJobs(const std::vector<TPrintPage>& pages, bool intoOneFile);
