#include "document/Sort.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Powers of ten that long double holds exactly: 10^k = 2^k * 5^k needs
// 5^k below 2^digits.
struct TExactPowers {
    long double Pow[64];
    int Max = 0;
    TExactPowers() {
        const int bits = std::numeric_limits<long double>::digits;
        long double p = 1;
        long double five = 1;
        long double limit = std::ldexp(1.0L, bits);
        Pow[0] = 1;
        while (Max < 63 && five * 5 < limit) {
            five *= 5;
            p *= 10;
            Pow[++Max] = p;
        }
    }
};
const TExactPowers& ExactPowers() {
    static const TExactPowers powers;
    return powers;
}

int CompareBytes(const std::string& a, const std::string& b) {
    // std::string compares by unsigned byte value.
    return a.compare(b);
}

} // namespace

bool ReadSortNumber(std::string_view s, char sep, long double& value) {
    std::size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';

    // The mantissa as an integer of its significant digits (exact while
    // there are at most 19), and how many digits stood after the separator.
    std::size_t bodyStart = i;
    std::uint64_t m = 0;
    std::int64_t significant = 0, fracDigits = 0;
    auto digit = [&](char ch) {
        if (significant > 0 || ch != '0') {
            if (significant < 19)
                m = m * 10 + static_cast<std::uint64_t>(ch - '0');
            ++significant;
        }
    };
    while (i < n && IsDigit(s[i]))
        digit(s[i++]);
    std::size_t sepPos = std::string_view::npos;
    if (i < n && s[i] == sep) {
        sepPos = i++;
        while (i < n && IsDigit(s[i])) {
            digit(s[i++]);
            ++fracDigits;
        }
    }
    std::size_t bodyEnd = i;
    if (bodyEnd == bodyStart)
        return false; // nothing but blanks and a sign

    std::int64_t exp = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            expNegative = s[i++] == '-';
        while (i < n && IsDigit(s[i])) {
            if (exp < 1'000'000'000) // far beyond any range; stop growing
                exp = exp * 10 + (s[i] - '0');
            ++i;
        }
        if (expNegative)
            exp = -exp;
    }
    while (i < n && s[i] == ' ')
        ++i;
    if (i != n)
        return false;

    if (significant == 0) {
        value = 0;
        return true;
    }
    // value = (significant digits) * 10^e10 = 0.ddd * 10^leading
    std::int64_t e10 = exp - fracDigits;
    std::int64_t leading = e10 + significant;
    using L = std::numeric_limits<long double>;
    if (leading > L::max_exponent10 + 1)
        return false; // overflows
    if (leading < L::min_exponent10 - L::digits10 - 2) {
        value = 0; // rounds to zero
        return true;
    }

    // Exact mantissa and exact power of ten: one correctly rounded operation.
    const TExactPowers& pw = ExactPowers();
    if (significant <= 19 && e10 >= -pw.Max && e10 <= pw.Max &&
        (L::digits >= 64 || m < (std::uint64_t(1) << L::digits))) {
        long double v = static_cast<long double>(m);
        v = e10 >= 0 ? v * pw.Pow[e10] : v / pw.Pow[-e10];
        value = negative ? -v : v;
        return true;
    }

    // General case: the digits and a decimal exponent only, so the C
    // library's locale (its decimal point) plays no part.
    std::string text;
    text.reserve(bodyEnd - bodyStart + 24);
    for (std::size_t k = bodyStart; k < bodyEnd; ++k)
        if (k != sepPos)
            text += s[k];
    text += 'e';
    text += std::to_string(e10);
    errno = 0;
    long double v = std::strtold(text.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(v))
        return false;
    value = negative ? -v : v;
    return true;
}

bool SortLess(const std::string& a, const std::string& b, int direction, char sep) {
    long double x = 0, y = 0;
    if (ReadSortNumber(a, sep, x) && ReadSortNumber(b, sep, y))
        return direction > 0 ? x < y : x > y;
    int c = CompareBytes(a, b);
    return direction > 0 ? c < 0 : c > 0;
}

namespace {

// A key as the comparison sees it: its text in the table and, read once per
// row, whether it is a number and its value.
struct TKey {
    const std::string* Text;
    bool IsNumber;
    long double Value;
};

class TSorter {
public:
    TSorter(TCellTable& table, int col, int direction, char sep)
        : Table_(table), Col_(col), Dir_(direction) {
        int rows = table.RowCount();
        Order_.resize(rows > 1 ? rows - 1 : 0);
        for (int r = 1; r < rows; ++r)
            Order_[r - 1] = r;
        Num_.resize(rows);
        Val_.resize(rows);
        for (int r = 1; r < rows; ++r) {
            long double v = 0;
            Num_[r] = ReadSortNumber(table.Cells(col, r), sep, v);
            Val_[r] = v;
        }
    }

    // The quicksort: pivot text read once per range, scans from both ends,
    // exchanges of data cells, then the range (lo, j) and after it (i, hi).
    // The two ranges may share one row (the loop can end with i = j), so
    // their order matters; an explicit stack keeps that order exactly while
    // leaving the call stack flat.
    void Sort(int lo0, int hi0) {
        std::vector<std::pair<int, int>> pending;
        pending.emplace_back(lo0, hi0);
        while (!pending.empty()) {
            auto [lo, hi] = pending.back();
            pending.pop_back();
            int i = lo, j = hi;
            int m = (lo + hi) / 2;
            std::string pivotText = Table_.Cells(Col_, m);
            TKey p{&pivotText, Num_[m] != 0, Val_[m]};
            while (j > i) {
                while (Less(Key(i), p))
                    ++i;
                while (Less(p, Key(j)))
                    --j;
                if (i <= j) {
                    Exchange(i, j);
                    ++i;
                    --j;
                }
            }
            // Last in, first out: (lo, j) runs before (i, hi).
            if (i < hi)
                pending.emplace_back(i, hi);
            if (lo < j)
                pending.emplace_back(lo, j);
        }
    }

    // Row r holds the data cells row order[r - 1] held before the sort.
    std::vector<int> TakeOrder() { return std::move(Order_); }

private:
    TKey Key(int r) const { return {&Table_.Cells(Col_, r), Num_[r] != 0, Val_[r]}; }

    bool Less(const TKey& a, const TKey& b) const {
        if (a.IsNumber && b.IsNumber)
            return Dir_ > 0 ? a.Value < b.Value : a.Value > b.Value;
        int c = CompareBytes(*a.Text, *b.Text);
        return Dir_ > 0 ? c < 0 : c > 0;
    }

    void Exchange(int a, int b) {
        if (a == b)
            return;
        Table_.ExchangeRowData(a, b);
        std::swap(Num_[a], Num_[b]);
        std::swap(Val_[a], Val_[b]);
        std::swap(Order_[a - 1], Order_[b - 1]);
    }

    TCellTable& Table_;
    int Col_;
    int Dir_;
    std::vector<unsigned char> Num_;
    std::vector<long double> Val_;
    std::vector<int> Order_;
};

} // namespace

std::vector<int> SortByColumn(TDocument& doc, TUserPort& port, int direction,
                              char decimalSeparator) {
    TCellTable& t = doc.Table;
    int col = t.Col();
    if (col < 1 || col >= t.ColCount() || t.RowCount() < 2)
        return {};
    TBusyPointer busy(port);
    TCellTable::TRewrite rewrite(t, t.DataRange());
    TSorter sorter(t, col, direction, decimalSeparator);
    sorter.Sort(1, t.RowCount() - 1);
    return sorter.TakeOrder();
}
