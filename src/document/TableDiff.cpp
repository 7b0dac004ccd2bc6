/*
 * Compares two tables and lists the changes from the first to the second, fields before records.
 * Fields are paired by name or, failing that, by order, and the pairing decides which cells of two
 * records face each other. Tables with the same field names and record count are then compared row
 * by row. Otherwise each record becomes a number, a longest common subsequence finds the unchanged
 * ones, and the gaps between them are searched for records that changed only in part. Row 0 holds
 * the names and column 0 is not compared; table rows count from 1, sequence positions from 0.
 */
#include "document/TableDiff.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

// Matches of a[a0, a1) and b[b0, b1): Myers' bisection, the middle of the
// shortest edit path found from both ends at once, and each half in turn.
class TMatcher {
public:
    TMatcher(const std::vector<int>& a, const std::vector<int>& b) : A_(a), B_(b) {}

    // Moves the result out, so a matcher serves for one run. The pairs ascend in both positions,
    // because Match appends the common start, the middle and the common end in that order.
    std::vector<std::pair<int, int>> Run() {
        Match(0, static_cast<int>(A_.size()), 0, static_cast<int>(B_.size()));
        return std::move(Out_);
    }

private:
    void Match(int a0, int a1, int b0, int b1) {
        // The common ends pair up as they are; what lies between is bisected.
        std::vector<std::pair<int, int>> tail;
        while (a0 < a1 && b0 < b1 && A_[a0] == B_[b0])
            Out_.emplace_back(a0++, b0++);
        // These pairs are found from the end backwards, so they wait in tail and are appended in
        // reverse after the middle.
        while (a0 < a1 && b0 < b1 && A_[a1 - 1] == B_[b1 - 1])
            tail.emplace_back(--a1, --b1);
        if (a0 < a1 && b0 < b1)
            Bisect(a0, a1, b0, b1);
        Out_.insert(Out_.end(), tail.rbegin(), tail.rend());
    }

    // Forward_[offset + k] holds the furthest x reached on diagonal k = x - y, and Backward_ the
    // same measured from the far ends. For a = {1, 2} and b = {2, 1}, no step meets at d = 0; at d
    // = 1 the forward path reaches x = 2, y = 1 and the backward one x2 = 1 on the same diagonal.
    // As 2 >= 2 - 1, the ranges split at (2, 1), and the first half then pairs a[1] with b[0].
    void Bisect(int a0, int a1, int b0, int b1) {
        const int n = a1 - a0, m = b1 - b0;
        const int maxD = (n + m + 1) / 2;
        const int offset = maxD;
        // Diagonals run from -(maxD - 1) to maxD - 1 and their neighbours are read too, so indexes
        // stay within 0 to 2 * maxD. The value -1 marks a diagonal not reached yet.
        const int length = 2 * maxD + 2;
        Forward_.assign(length, -1);
        Backward_.assign(length, -1);
        int* v1 = Forward_.data();
        int* v2 = Backward_.data();
        // Seeds the step d = 0, which reads its start from diagonal 1.
        v1[offset + 1] = 0;
        v2[offset + 1] = 0;
        const int delta = n - m;
        // The length of the whole edit path is odd exactly when delta is. An odd path is completed
        // by a forward step and an even one by a backward step, so each loop tests for a meeting
        // only in its own case.
        const bool front = (delta & 1) != 0;
        int k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        const int* a = A_.data() + a0;
        const int* b = B_.data() + b0;
        for (int d = 0; d < maxD; ++d) {
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const int k1o = offset + k1;
                // Comes from the neighbouring diagonal that got further: from k + 1 by taking an
                // item of b (x stays), or from k - 1 by taking an item of a (x + 1). At the edges
                // of the range only one neighbour counts.
                int x1 = k1 == -d || (k1 != d && v1[k1o - 1] < v1[k1o + 1]) ? v1[k1o + 1]
                                                                            : v1[k1o - 1] + 1;
                int y1 = x1 - k1;
                while (x1 < n && y1 < m && a[x1] == b[y1]) {
                    ++x1;
                    ++y1;
                }
                v1[k1o] = x1;
                // A path that has left the grid cannot come back, so its diagonal and those beyond
                // it are dropped from later rounds.
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (front) {
                    // Backward diagonal k2 is the forward diagonal delta - k2. The paths meet when
                    // the forward x has reached n - x2, the backward position counted from the
                    // front.
                    const int k2o = offset + delta - k1;
                    if (k2o >= 0 && k2o < length && v2[k2o] != -1 && x1 >= n - v2[k2o]) {
                        Split(a0, a1, b0, b1, x1, y1);
                        return;
                    }
                }
            }
            for (int k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const int k2o = offset + k2;
                int x2 = k2 == -d || (k2 != d && v2[k2o - 1] < v2[k2o + 1]) ? v2[k2o + 1]
                                                                            : v2[k2o - 1] + 1;
                int y2 = x2 - k2;
                while (x2 < n && y2 < m && a[n - x2 - 1] == b[m - y2 - 1]) {
                    ++x2;
                    ++y2;
                }
                v2[k2o] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!front) {
                    const int k1o = offset + delta - k2;
                    if (k1o >= 0 && k1o < length && v1[k1o] != -1) {
                        const int x1 = v1[k1o];
                        const int y1 = offset + x1 - k1o;
                        if (x1 >= n - x2) {
                            Split(a0, a1, b0, b1, x1, y1);
                            return;
                        }
                    }
                }
            }
        }
        // Nothing in common.
    }

    // x and y are relative to a0 and b0. The front half goes first to keep Out_ ascending. The
    // halves overwrite Forward_ and Backward_, so Bisect must return right after this call without
    // reading them again.
    void Split(int a0, int a1, int b0, int b1, int x, int y) {
        Match(a0, a0 + x, b0, b0 + y);
        Match(a0 + x, a1, b0 + y, b1);
    }

    // References only: both sequences must outlive the matcher.
    const std::vector<int>& A_;
    const std::vector<int>& B_;
    std::vector<int> Forward_, Backward_;
    std::vector<std::pair<int, int>> Out_;
};

// How the fields of two tables pair up.
struct TFieldMap {
    std::vector<int> BOfA; // for field a (from 1), its partner in b; 0: none
    std::vector<int> AOfB;
};

// Each field of b is taken at most once, so with duplicate names the first free one wins. Entry 0
// of both maps is unused, which lets 0 mean no partner.
TFieldMap PairFields(const TCellTable& a, const TCellTable& b) {
    const int fa = a.ColCount() - 1, fb = b.ColCount() - 1;
    TFieldMap map;
    map.BOfA.assign(fa + 1, 0);
    map.AOfB.assign(fb + 1, 0);
    // A name both have pairs up wherever it stands; the fields left over
    // pair up in order when as many are left on both sides (renamed).
    for (int i = 1; i <= fa; ++i)
        for (int j = 1; j <= fb; ++j)
            if (!map.AOfB[j] && a.Cells(i, 0) == b.Cells(j, 0)) {
                map.BOfA[i] = j;
                map.AOfB[j] = i;
                break;
            }
    std::vector<int> restA, restB;
    for (int i = 1; i <= fa; ++i)
        if (!map.BOfA[i])
            restA.push_back(i);
    for (int j = 1; j <= fb; ++j)
        if (!map.AOfB[j])
            restB.push_back(j);
    // With fields A, B, C against A, X, C, B pairs with X as a rename. When the counts differ, the
    // leftovers stay unpaired and are reported as removed and added.
    if (restA.size() == restB.size())
        for (std::size_t k = 0; k < restA.size(); ++k) {
            map.BOfA[restA[k]] = restB[k];
            map.AOfB[restB[k]] = restA[k];
        }
    return map;
}

// One column of the comparison: a field of a, of b, or of both.
struct TColumn {
    int A = 0, B = 0;
};

// Fields of a come first in their order, with their partners, then those only b has.
std::vector<TColumn> Columns(const TFieldMap& map) {
    std::vector<TColumn> cols;
    for (int i = 1; i < static_cast<int>(map.BOfA.size()); ++i)
        cols.push_back({i, map.BOfA[i]});
    for (int j = 1; j < static_cast<int>(map.AOfB.size()); ++j)
        if (!map.AOfB[j])
            cols.push_back({0, j});
    return cols;
}

// A field the table lacks reads as empty, so a record still counts as unchanged when an added or
// removed field is empty in it.
const std::string& CellOf(const TCellTable& t, int c, int r) {
    static const std::string kEmpty;
    return c > 0 ? t.Cells(c, r) : kEmpty;
}

// The length in front keeps cell borders distinct: "ab", "c" and "a", "bc" would otherwise give
// the same key.
void AppendPiece(std::string& key, const std::string& text) {
    const auto size = static_cast<std::uint32_t>(text.size());
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key += text;
}

// Every record as a number; equal records get equal numbers.
void NumberRecords(const TCellTable& a, const TCellTable& b, const std::vector<TColumn>& cols,
                   std::vector<int>& idsA, std::vector<int>& idsB) {
    std::unordered_map<std::string, int> ids;
    ids.reserve(static_cast<std::size_t>(a.RowCount() + b.RowCount()));
    std::string key;
    auto number = [&](const TCellTable& t, bool first, std::vector<int>& out) {
        for (int r = 1; r < t.RowCount(); ++r) {
            key.clear();
            for (const TColumn& col : cols)
                AppendPiece(key, CellOf(t, first ? col.A : col.B, r));
            // One map serves both tables, so numbers are comparable across them. Records X, Y in a
            // and Y, Z in b give {0, 1} and {1, 2}; out[0] belongs to row 1.
            out.push_back(ids.try_emplace(key, static_cast<int>(ids.size())).first->second);
        }
    };
    number(a, true, idsA);
    number(b, false, idsB);
}

std::vector<TCellChange> CellChanges(const TCellTable& a, int ra, const TCellTable& b, int rb,
                                     const std::vector<TColumn>& cols) {
    std::vector<TCellChange> cells;
    for (const TColumn& col : cols) {
        const std::string& old = CellOf(a, col.A, ra);
        const std::string& now = CellOf(b, col.B, rb);
        // A renamed field's cells are reported under its name in a.
        if (old != now)
            cells.push_back({col.A ? a.Cells(col.A, 0) : b.Cells(col.B, 0), old, now});
    }
    return cells;
}

TTableChange FieldChange(TChangeKind kind, int fa, int fb, std::string old, std::string now) {
    TTableChange c;
    c.Kind = kind;
    c.FieldA = fa;
    c.FieldB = fb;
    c.Old = std::move(old);
    c.New = std::move(now);
    return c;
}

TTableChange RecordChange(TChangeKind kind, int ra, int rb, int after = 0) {
    TTableChange c;
    c.Kind = kind;
    c.RecordA = ra;
    c.RecordB = rb;
    c.After = after;
    return c;
}

void FieldChanges(const TCellTable& a, const TCellTable& b, const TFieldMap& map,
                  std::vector<TTableChange>& out) {
    // A field has moved when the fields both have stand in another order,
    // not when one before it was added or removed.
    std::vector<int> rankA(map.BOfA.size(), 0), rankB(map.AOfB.size(), 0);
    // Ranks count paired fields only. From A, B, C to B, C the ranks of B and C agree, so only A's
    // removal is listed; from A, B to B, A both have moved.
    for (int i = 1, n = 0; i < static_cast<int>(map.BOfA.size()); ++i)
        if (map.BOfA[i])
            rankA[i] = ++n;
    for (int j = 1, n = 0; j < static_cast<int>(map.AOfB.size()); ++j)
        if (map.AOfB[j])
            rankB[j] = ++n;
    for (int i = 1; i < static_cast<int>(map.BOfA.size()); ++i) {
        const int j = map.BOfA[i];
        if (!j) {
            out.push_back(FieldChange(TChangeKind::FieldRemoved, i, 0, a.Cells(i, 0), ""));
            continue;
        }
        // A renamed field is not also listed as moved, while a width change is listed besides
        // either.
        if (a.Cells(i, 0) != b.Cells(j, 0)) {
            out.push_back(
                FieldChange(TChangeKind::FieldRenamed, i, j, a.Cells(i, 0), b.Cells(j, 0)));
        } else if (rankA[i] != rankB[j]) {
            out.push_back(FieldChange(TChangeKind::FieldMoved, i, j, a.Cells(i, 0), a.Cells(i, 0)));
        }
        if (a.ColWidths(i) != b.ColWidths(j)) {
            out.push_back(FieldChange(TChangeKind::FieldWidth, i, j, std::to_string(a.ColWidths(i)),
                                      std::to_string(b.ColWidths(j))));
        }
    }
    for (int j = 1; j < static_cast<int>(map.AOfB.size()); ++j)
        if (!map.AOfB[j]) {
            out.push_back(FieldChange(TChangeKind::FieldAdded, 0, j, "", b.Cells(j, 0)));
        }
}

// Within a gap, a record gone and one come are taken for one record
// changed when at least half of their cells agree. The pairs, in order,
// that pair up the most such records (an LCS over likeness), as
// positions from 0.
constexpr long long kMostPairsWeighed = 250000;

bool Alike(const TCellTable& a, int ra, const TCellTable& b, int rb,
           const std::vector<TColumn>& cols) {
    std::size_t same = 0;
    for (const TColumn& col : cols)
        same += CellOf(a, col.A, ra) == CellOf(b, col.B, rb);
    // Of five columns three must agree, of four two. The test for same > 0 keeps records without
    // any columns from counting as alike.
    return same > 0 && 2 * same >= cols.size();
}

std::vector<std::pair<int, int>> AlikeRecords(const TCellTable& a, int ia, int gapA,
                                              const TCellTable& b, int ib, int gapB,
                                              const std::vector<TColumn>& cols) {
    const std::size_t w = static_cast<std::size_t>(gapB) + 1;
    // most[i * w + j] is the largest number of alike pairs obtainable from position i of gap a and
    // j of gap b onwards. The extra row and column of zeros stand for an exhausted side, and
    // filling from the end has each cell's successors ready.
    std::vector<int> most((static_cast<std::size_t>(gapA) + 1) * w, 0);
    std::vector<char> like(static_cast<std::size_t>(gapA) * gapB);
    for (int i = gapA - 1; i >= 0; --i)
        for (int j = gapB - 1; j >= 0; --j) {
            const bool l = Alike(a, ia + i + 1, b, ib + j + 1, cols);
            like[static_cast<std::size_t>(i) * gapB + j] = l;
            most[i * w + j] = std::max({most[(i + 1) * w + j], most[i * w + j + 1],
                                        l ? most[(i + 1) * w + j + 1] + 1 : 0});
        }
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0, j = 0; i < gapA && j < gapB;) {
        // Takes a pair only if doing so still attains the best count; otherwise it steps to the
        // side that loses nothing, passing over a's record on a tie.
        if (like[static_cast<std::size_t>(i) * gapB + j] &&
            most[i * w + j] == most[(i + 1) * w + j + 1] + 1) {
            pairs.emplace_back(ia + i, ib + j);
            ++i;
            ++j;
        } else if (most[(i + 1) * w + j] >= most[i * w + j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

bool SameNames(const TCellTable& a, const TCellTable& b) {
    if (a.ColCount() != b.ColCount())
        return false;
    for (int c = 1; c < a.ColCount(); ++c)
        if (a.Cells(c, 0) != b.Cells(c, 0))
            return false;
    return true;
}

} // namespace

std::vector<std::pair<int, int>> CommonSubsequence(const std::vector<int>& a,
                                                   const std::vector<int>& b) {
    // An item that one side lacks can match nothing: it is left out before
    // the search, so that tables that share few records cost little.
    std::unordered_map<int, std::uint8_t> seen; // bit 1: in a, bit 2: in b
    seen.reserve(a.size() + b.size());
    for (int x : a)
        seen[x] |= 1;
    for (int x : b)
        seen[x] |= 2;
    // wa and wb lead from the filtered positions back to the original ones; since they ascend, the
    // translated pairs stay in order.
    std::vector<int> ka, kb, wa, wb; // kept items and where they were
    for (int i = 0; i < static_cast<int>(a.size()); ++i)
        if (seen[a[i]] == 3) {
            ka.push_back(a[i]);
            wa.push_back(i);
        }
    for (int j = 0; j < static_cast<int>(b.size()); ++j)
        if (seen[b[j]] == 3) {
            kb.push_back(b[j]);
            wb.push_back(j);
        }
    std::vector<std::pair<int, int>> pairs = TMatcher(ka, kb).Run();
    for (auto& [i, j] : pairs) {
        i = wa[i];
        j = wb[j];
    }
    return pairs;
}

TTableDiff DiffTables(const TCellTable& a, const TCellTable& b) {
    TTableDiff diff;
    const TFieldMap map = PairFields(a, b);
    FieldChanges(a, b, map, diff.Changes);
    const std::vector<TColumn> cols = Columns(map);
    const int na = a.RowCount() - 1, nb = b.RowCount() - 1;

    auto changed = [&](int ra, int rb) {
        std::vector<TCellChange> cells = CellChanges(a, ra, b, rb, cols);
        if (cells.empty())
            return;
        TTableChange c = RecordChange(TChangeKind::RecordChanged, ra, rb);
        c.Cells = std::move(cells);
        diff.Changes.push_back(std::move(c));
    };

    diff.ByPosition = na == nb && SameNames(a, b);
    if (diff.ByPosition) {
        for (int r = 1; r <= na; ++r)
            changed(r, r);
        return diff;
    }

    std::vector<int> idsA, idsB;
    NumberRecords(a, b, cols, idsA, idsB);
    std::vector<std::pair<int, int>> pairs = CommonSubsequence(idsA, idsB);
    // Being one past the last positions, it also lets records after the last match go through the
    // same loop.
    pairs.emplace_back(na, nb); // the end, which closes the last gap
    int ia = 0, ib = 0;         // from 0: the first record not yet placed
    for (const auto& [ma, mb] : pairs) {
        const int gapA = ma - ia, gapB = mb - ib;
        std::vector<std::pair<int, int>> alike;
        if (gapA > 0 && gapB > 0) {
            // The limit bounds the time and memory of the weighing, which grow with gapA * gapB:
            // 500 by 500 is still weighed. Larger gaps pair up by position if equal in size, and
            // otherwise become plain removals and additions.
            if (static_cast<long long>(gapA) * gapB <= kMostPairsWeighed)
                alike = AlikeRecords(a, ia, gapA, b, ib, gapB, cols);
            else if (gapA == gapB)
                for (int k = 0; k < gapA; ++k)
                    alike.emplace_back(ia + k, ib + k);
        }
        // Closes the gap in the same way, so that records after the last alike pair are flushed
        // too.
        alike.emplace_back(ma, mb);
        int ra = ia, rb = ib;
        for (const auto& [pa, pb] : alike) {
            // The last argument is the row on the other side after which the record stands, 0 for
            // before the first. From X, Y to X, Z, Y, Z is added as row 2 after row 1 of a.
            for (; ra < pa; ++ra)
                diff.Changes.push_back(RecordChange(TChangeKind::RecordRemoved, ra + 1, 0, rb));
            for (; rb < pb; ++rb)
                diff.Changes.push_back(RecordChange(TChangeKind::RecordAdded, 0, rb + 1, ra));
            // The closing pair is either an unchanged match or the end of both tables, so it has
            // no cells to compare.
            if (pa < ma)
                changed(pa + 1, pb + 1);
            ra = pa + 1;
            rb = pb + 1;
        }
        ia = ma + 1;
        ib = mb + 1;
    }
    return diff;
}
