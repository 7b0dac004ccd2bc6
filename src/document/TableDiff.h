#pragma once

#include <string>
#include <utility>
#include <vector>

#include "document/CellTable.h"

// What differs between two tables, field by field and record by record.
// Records are paired by position when both tables have the same field
// names and the same number of records; otherwise by the longest common
// subsequence of whole records, so that an inserted or deleted record is
// one change and the rest still pair up.

enum class TChangeKind {
    FieldRenamed,  // FieldA and FieldB pair up under another name: Old, New
    FieldMoved,    // the same name at another place: FieldA, FieldB
    FieldWidth,    // Old, New in pixels
    FieldRemoved,  // FieldA, Old its name
    FieldAdded,    // FieldB, New its name
    RecordRemoved, // RecordA
    RecordAdded,   // RecordB
    RecordChanged, // RecordA, RecordB, Cells
};

struct TCellChange {
    std::string Field; // its name: the first table's, or the second's for an added field
    std::string Old, New;
};

struct TTableChange {
    TChangeKind Kind = TChangeKind::RecordChanged;
    int FieldA = 0, FieldB = 0;   // from 1; 0 where that table has none
    int RecordA = 0, RecordB = 0; // from 1; 0 where that table has none
    // A record only one table has: the other table's record it follows (0:
    // it comes first).
    int After = 0;
    std::string Old, New;
    std::vector<TCellChange> Cells;
};

struct TTableDiff {
    bool ByPosition = false;           // records paired by their position
    std::vector<TTableChange> Changes; // the fields' first, then the records' in order
    bool Equal() const { return Changes.empty(); }
};

TTableDiff DiffTables(const TCellTable& a, const TCellTable& b);

// The longest common subsequence of two sequences, as pairs of positions
// (from 0) in increasing order. Linear in memory; about (n + m) times the
// number of differences in time, and items found on one side only cost
// nothing more than a look-up.
std::vector<std::pair<int, int>> CommonSubsequence(const std::vector<int>& a,
                                                   const std::vector<int>& b);
