#pragma once

#include <benchmark/benchmark.h>
#include <optional>
#include <random>
#include <string>

#include "document/CellTable.h"
#include "document/UserPort.h"
#include "pdb/MainHooks.h"
#include "textio/TextExchange.h"

// A user port that nobody sits at: each box gets the answer given (its
// default when none is), no dialog opens, the busy pointer goes nowhere.
class TQuietPort : public TUserPort {
public:
    explicit TQuietPort(std::optional<TMsgResult> answer = std::nullopt) : Answer_(answer) {}
    int Boxes = 0;
    TMsgResult MessageBox(const std::string&, const std::string&, TMsgIcon, TMsgButtons,
                          TMsgResult defaultButton) override {
        ++Boxes;
        return Answer_.value_or(defaultButton);
    }
    void SetBusy(bool) override {}
    std::optional<TFileDialogAnswer> OpenFileDialog(const TFileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<TFileDialogAnswer> SaveFileDialog(const TFileDialogRequest&) override {
        return std::nullopt;
    }

private:
    std::optional<TMsgResult> Answer_;
};

// A table of records x fields with written record numbers: the fields are
// named "Field 1", "Field 2", ... and 60 wide, column 0 is 34 wide, and
// cell(c, r) makes the cells field by field, record by record.
template <class F> void FillBenchTable(TCellTable& t, int fields, int records, F cell) {
    t.SetColCount(fields + 1);
    t.SetRowCount(records + 1);
    t.SetColWidth(0, 34);
    for (int c = 1; c <= fields; ++c) {
        t.SetCell(c, 0, "Field " + std::to_string(c));
        t.SetColWidth(c, 60);
        for (int r = 1; r <= records; ++r)
            t.SetCell(c, r, cell(c, r));
    }
    WriteRecordNumbers(t);
}

// length letters and digits.
inline std::string RandomLetters(std::mt19937& rng, int length) {
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text(static_cast<std::size_t>(length), ' ');
    for (char& ch : text)
        ch = chars[rng() % (sizeof chars - 1)];
    return text;
}

// Imports the text file at path (in the given format) into a fresh
// document on every pass; the 5000 x 20 cells must come out.
inline void RunImportLoop(benchmark::State& state, const std::string& path, int format) {
    TQuietPort port;
    TNoWindowHooks hooks;
    TDocument doc;
    for (auto _ : state) {
        if (!ImportTextFile(doc, port, hooks, path, format))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(doc.Table.Cells(20, 5000).data());
    }
}
