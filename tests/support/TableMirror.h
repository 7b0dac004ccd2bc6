/*
 * Tests a document's change announcements by replaying them on a second copy of its table and
 * comparing the two. A change to cells, rows, columns or the whole table comes as a pair: the
 * first call goes through Before, which counts the pair as open and compares, the second through
 * After, which closes it before the copy is brought up to date. Widths, the current cell, the
 * modified flag and the names come as one call, after the change. Differences are gathered as text
 * instead of failing at once, and Check hands them over.
 */
#pragma once

#include <string>
#include <vector>

#include "document/Document.h"

// A copy of a table kept up to date from its announcements alone: each
// ...ed call copies just the announced cells, rows or columns from the
// table. On every ...ing call and at Check() the copy must equal the table,
// so a change that was not announced, or announced with the wrong place,
// shows up as a difference. Single values must arrive with the old value the
// copy holds.
class TTableMirror : public TDocumentObserver {
public:
    // Registers last, once the copy is complete, so the first announcement already finds a state
    // to compare with. doc is held by reference and must outlive the mirror, whose destructor
    // calls it again.
    explicit TTableMirror(TDocument& doc) : Doc_(doc), T_(doc.Table) {
        CopyAll();
        Name_ = doc.DatabaseName();
        File_ = doc.FileName();
        Modified_ = doc.Modified();
        doc.AddObserver(this);
    }
    ~TTableMirror() override { Doc_.RemoveObserver(this); }
    TTableMirror(const TTableMirror&) = delete;
    TTableMirror& operator=(const TTableMirror&) = delete;

    // The faults seen so far and now, one per line; empty when all is well.
    std::string Check() {
        if (Open_ != 0)
            Fault("an announcement pair was left open");
        Compare("at the end");
        // Compare looks at the table only, so the names and the modified flag are compared here.
        if (Name_ != Doc_.DatabaseName() || File_ != Doc_.FileName() ||
            Modified_ != Doc_.Modified())
            Fault("a document value changed unannounced");
        std::string out;
        // Empties Faults_, so a second Check gives only what is found from then on; a pair still
        // open or a lasting difference is found again.
        std::swap(out, Faults_);
        return out;
    }

    void CellsChanging(const TCellRange&) override { Before("CellsChanging"); }
    void CellsChanged(const TCellRange& r) override {
        After();
        // Both ends of the range belong to it, and at() throws when the announced place lies
        // outside the copy.
        for (int row = r.Top; row <= r.Bottom; ++row)
            for (int c = r.Left; c <= r.Right; ++c)
                Cells_.at(row).at(c) = T_.Cells(c, row);
    }
    void RowsInserting(int, int) override { Before("RowsInserting"); }
    void RowsInserted(int first, int count) override {
        After();
        // Rising order makes each r the row's final place: with first 2 and count 2, row 2 goes in
        // before the old row 2, then row 3 right behind it.
        for (int r = first; r < first + count; ++r)
            Cells_.insert(Cells_.begin() + r, RowOf(r));
    }
    void RowsRemoving(int, int) override { Before("RowsRemoving"); }
    void RowsRemoved(int first, int count) override {
        After();
        Cells_.erase(Cells_.begin() + first, Cells_.begin() + first + count);
    }
    void RowMoving(int, int) override { Before("RowMoving"); }
    void RowMoved(int from, int to) override {
        After();
        // The place to counts after the removal: moving 1 to 3 turns A B C D into A C D B. The row
        // comes from the copy, not the table, so a text changed during the move shows at the next
        // compare.
        auto row = Cells_.at(from);
        Cells_.erase(Cells_.begin() + from);
        Cells_.insert(Cells_.begin() + to, row);
    }
    void ColumnsInserting(int, int) override { Before("ColumnsInserting"); }
    void ColumnsInserted(int first, int count) override {
        After();
        for (std::size_t r = 0; r < Cells_.size(); ++r)
            for (int c = first; c < first + count; ++c)
                Cells_[r].insert(Cells_[r].begin() + c, T_.Cells(c, static_cast<int>(r)));
        for (int c = first; c < first + count; ++c)
            Widths_.insert(Widths_.begin() + c, T_.ColWidths(c));
    }
    void ColumnsRemoving(int, int) override { Before("ColumnsRemoving"); }
    void ColumnsRemoved(int first, int count) override {
        After();
        for (auto& row : Cells_)
            row.erase(row.begin() + first, row.begin() + first + count);
        Widths_.erase(Widths_.begin() + first, Widths_.begin() + first + count);
    }
    void ColumnMoving(int, int) override { Before("ColumnMoving"); }
    void ColumnMoved(int from, int to) override {
        After();
        for (auto& row : Cells_) {
            auto cell = row.at(from);
            row.erase(row.begin() + from);
            row.insert(row.begin() + to, cell);
        }
        const int w = Widths_.at(from);
        Widths_.erase(Widths_.begin() + from);
        Widths_.insert(Widths_.begin() + to, w);
    }
    void TableReplacing() override { Before("TableReplacing"); }
    void TableReplaced() override {
        After();
        CopyAll();
    }
    void ColumnWidthChanged(int c, int oldWidth) override {
        if (Widths_.at(c) != oldWidth)
            Fault("ColumnWidthChanged came with a wrong old width");
        Widths_.at(c) = T_.ColWidths(c);
    }
    void CurrentCellChanged(int oldCol, int oldRow) override {
        if (Col_ != oldCol || Row_ != oldRow)
            Fault("CurrentCellChanged came with a wrong old cell");
        Col_ = T_.Col();
        Row_ = T_.Row();
    }
    void ModifiedChanged(bool old) override {
        if (old != Modified_)
            Fault("ModifiedChanged came with a wrong old value");
        Modified_ = Doc_.Modified();
    }
    void DatabaseNameChanged(const std::string& old) override {
        if (old != Name_)
            Fault("DatabaseNameChanged came with a wrong old value");
        Name_ = Doc_.DatabaseName();
    }
    void FileNameChanged(const std::string& old) override {
        if (old != File_)
            Fault("FileNameChanged came with a wrong old value");
        File_ = Doc_.FileName();
    }

private:
    std::vector<std::string> RowOf(int r) const {
        return {T_.RowCells(r).begin(), T_.RowCells(r).end()};
    }
    void CopyAll() {
        Cells_.clear();
        for (int r = 0; r < T_.RowCount(); ++r)
            Cells_.push_back(RowOf(r));
        Widths_.clear();
        for (int c = 0; c < T_.ColCount(); ++c)
            Widths_.push_back(T_.ColWidths(c));
        // A replaced table brings its current cell along, so it needs no CurrentCellChanged for
        // it.
        Col_ = T_.Col();
        Row_ = T_.Row();
    }
    void Before(const char* what) {
        if (Open_ != 0)
            Fault(std::string(what) + " came inside another change");
        ++Open_;
        Compare(std::string("before ") + what);
    }
    // Falls to -1 when an ...ed call had no ...ing call before it; the next Before or Check
    // reports that.
    void After() { --Open_; }
    void Compare(const std::string& when) {
        bool same = static_cast<int>(Cells_.size()) == T_.RowCount() &&
                    static_cast<int>(Widths_.size()) == T_.ColCount() && Col_ == T_.Col() &&
                    Row_ == T_.Row();
        // Unequal sizes skip both loops and the first difference ends them, so no index runs past
        // the copy.
        for (int r = 0; same && r < T_.RowCount(); ++r)
            same = RowOf(r) == Cells_[r];
        for (int c = 0; same && c < T_.ColCount(); ++c)
            same = Widths_[c] == T_.ColWidths(c);
        // The copy is not corrected here, so one missed change can be reported again at later
        // compares.
        if (!same)
            Fault("the table differs from its announcements " + when);
    }
    void Fault(const std::string& text) { Faults_ += text + "\n"; }

    TDocument& Doc_;
    const TCellTable& T_;
    std::vector<std::vector<std::string>> Cells_;
    std::vector<int> Widths_;
    int Col_ = 0, Row_ = 0;
    std::string Name_, File_;
    bool Modified_ = false;
    int Open_ = 0;
    std::string Faults_;
};
