/*
 * Compares two databases, or saves what can be recovered from a damaged one, and returns the exit
 * status. A comparison reads both sides, lets DiffTables find the changes between their tables,
 * adds those of the headers when asked, and prints the lot as text or as JSON. Its status is 0 for
 * equal, 1 for different and 2 for a side that cannot be read. The text form converts and escapes
 * cells with ConsoleText, while the JSON form hands them to AppendJsonString as stored. Both
 * commands tell the port which file they are at before each step, because its messages start with
 * that name.
 */
#include "cli/TableCommands.h"

#include <cstdio>

#include "cli/ConsolePort.h"
#include "document/TableDiff.h"
#include "files/InputFile.h"
#include "files/PathNames.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseRescue.h"
#include "textio/CompareFile.h"
#include "textio/JsonLines.h"

namespace {

std::string DateText(std::uint32_t count) {
    const TBrokenDownTime t = BreakDown(HeaderCountToDate(count));
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day,
                  t.Hour, t.Minute, t.Second);
    return text;
}

std::string HexWord(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

struct THeaderItem {
    const char* Name;
    std::string Old, New;
    bool Ansi; // a text of the file (code page 1252), not one of ours
};

std::vector<THeaderItem> HeaderChanges(const TCompareSide& a, const TCompareSide& b) {
    std::vector<THeaderItem> items;
    // A side may come without a header; then no item is listed, rather than all of them as
    // changed.
    if (!a.Header || !b.Header)
        return items;
    const TDatabaseInfo& x = *a.Header;
    const TDatabaseInfo& y = *b.Header;
    auto add = [&](const char* name, std::string old, std::string now, bool ansi) {
        if (old != now)
            items.push_back({name, std::move(old), std::move(now), ansi});
    };
    add("name", HeaderName(x), HeaderName(y), true);
    add("created", DateText(x.CreationDate), DateText(y.CreationDate), false);
    add("modified", DateText(x.ModificationDate), DateText(y.ModificationDate), false);
    add("backed up", DateText(x.LastBackupDate), DateText(y.LastBackupDate), false);
    add("attributes", HexWord(x.Attributes), HexWord(y.Attributes), false);
    return items;
}

// Record numbers are row numbers of the table, and the cells start at column 1. ConsoleText writes
// a tab inside a cell as \t, so a real tab stands only between cells.
std::string RecordLine(const TCellTable& t, int r) {
    std::string line;
    for (int c = 1; c < t.ColCount(); ++c) {
        if (c > 1)
            line += '\t';
        line += ConsoleText(t.Cells(c, r));
    }
    return line;
}

// The records after the first before of them, as a unified diff counts
// lines: "7" for record 7 alone, "7,3" for three from 7, "6,0" for none
// after record 6.
std::string Span(int before, int count) {
    if (count == 1)
        return std::to_string(before + 1);
    return std::to_string(count == 0 ? before : before + 1) + "," + std::to_string(count);
}

void PrintText(const TCompareSide& a, const TCompareSide& b, const TTableDiff& diff,
               const std::vector<THeaderItem>& header) {
    PrintLine("--- " + EscapeControls(a.Path));
    PrintLine("+++ " + EscapeControls(b.Path));
    for (const THeaderItem& item : header)
        PrintLine(std::string("~ ") + item.Name + ": " +
                  (item.Ansi ? ConsoleText(item.Old) : item.Old) + " -> " +
                  (item.Ansi ? ConsoleText(item.New) : item.New));
    const TCellTable& ta = a.Doc.Table;
    const TCellTable& tb = b.Doc.Table;
    const auto& changes = diff.Changes;
    // No step here: each case moves i itself, since one gap of removed and added records takes
    // several entries.
    for (std::size_t i = 0; i < changes.size();) {
        const TTableChange& c = changes[i];
        switch (c.Kind) {
        case TChangeKind::FieldRenamed:
            PrintLine("~ field " + std::to_string(c.FieldA) + ": " + ConsoleText(c.Old) + " -> " +
                      ConsoleText(c.New));
            ++i;
            continue;
        case TChangeKind::FieldMoved:
            PrintLine("~ field " + std::to_string(c.FieldA) + " " + ConsoleText(c.Old) +
                      ": moved to " + std::to_string(c.FieldB));
            ++i;
            continue;
        case TChangeKind::FieldWidth:
            PrintLine("~ field " + std::to_string(c.FieldA) + " width: " + c.Old + " -> " + c.New);
            ++i;
            continue;
        case TChangeKind::FieldRemoved:
            PrintLine("- field " + std::to_string(c.FieldA) + ": " + ConsoleText(c.Old));
            ++i;
            continue;
        case TChangeKind::FieldAdded:
            PrintLine("+ field " + std::to_string(c.FieldB) + ": " + ConsoleText(c.New));
            ++i;
            continue;
        case TChangeKind::RecordChanged:
            PrintLine("@@ -" + std::to_string(c.RecordA) + " +" + std::to_string(c.RecordB) +
                      " @@");
            for (const TCellChange& cell : c.Cells)
                PrintLine("~ " + ConsoleText(cell.Field) + ": " + ConsoleText(cell.Old) + " -> " +
                          ConsoleText(cell.New));
            ++i;
            continue;
        case TChangeKind::RecordRemoved:
        case TChangeKind::RecordAdded:
            break;
        }
        // One gap: the records that went, then those that came. ia and ib
        // count the records of each table before it.
        const int ia = c.Kind == TChangeKind::RecordRemoved ? c.RecordA - 1 : c.After;
        // After counts the records of the other table before the gap. Records 5 and 6 removed with
        // After 4, then record 5 added with After 6, give ia = 4, ib = 4 and the heading @@ -5,2
        // +5 @@.
        const int ib = c.Kind == TChangeKind::RecordRemoved ? c.After : c.RecordB - 1;
        std::size_t j = i;
        int removed = 0, added = 0;
        // An entry joins the gap only while its record number runs on and its After stays put; a
        // removal further down opens a gap of its own.
        while (j < changes.size() && changes[j].Kind == TChangeKind::RecordRemoved &&
               changes[j].After == ib && changes[j].RecordA == ia + 1 + removed) {
            ++removed;
            ++j;
        }
        // The removed records lie before the added ones, so After must count them in: ia +
        // removed.
        while (j < changes.size() && changes[j].Kind == TChangeKind::RecordAdded &&
               changes[j].After == ia + removed && changes[j].RecordB == ib + 1 + added) {
            ++added;
            ++j;
        }
        PrintLine("@@ -" + Span(ia, removed) + " +" + Span(ib, added) + " @@");
        for (std::size_t k = i; k < j; ++k)
            PrintLine(changes[k].Kind == TChangeKind::RecordRemoved
                          ? "- " + RecordLine(ta, changes[k].RecordA)
                          : "+ " + RecordLine(tb, changes[k].RecordB));
        // j is past i by now: the entry at i set ia and ib and so passes the first test of its own
        // loop. The outer loop therefore always moves on.
        i = j;
    }
}

void AppendCells(std::string& json, const TCellTable& t, int r) {
    json += "\"cells\":[";
    for (int c = 1; c < t.ColCount(); ++c) {
        if (c > 1)
            json += ',';
        AppendJsonString(json, t.Cells(c, r));
    }
    json += ']';
}

void PrintJson(const TCompareSide& a, const TCompareSide& b, const TTableDiff& diff,
               const std::vector<THeaderItem>& header) {
    for (const THeaderItem& item : header) {
        std::string json =
            "{\"change\":\"header\",\"item\":\"" + std::string(item.Name) + "\",\"old\":";
        AppendJsonString(json, item.Old);
        json += ",\"new\":";
        AppendJsonString(json, item.New);
        PrintLine(json + "}");
    }
    for (const TTableChange& c : diff.Changes) {
        // Each change becomes one object on one line. The opening waits for its value, so each
        // case must add the kind before anything else; the closing brace comes with PrintLine.
        std::string json = "{\"change\":";
        // 0 means no number on that side and is left out: FieldA 2 with FieldB 0 gives only
        // field_a.
        auto fields = [&] {
            if (c.FieldA)
                json += ",\"field_a\":" + std::to_string(c.FieldA);
            if (c.FieldB)
                json += ",\"field_b\":" + std::to_string(c.FieldB);
        };
        auto oldNew = [&] {
            json += ",\"old\":";
            AppendJsonString(json, c.Old);
            json += ",\"new\":";
            AppendJsonString(json, c.New);
        };
        switch (c.Kind) {
        case TChangeKind::FieldRenamed:
            json += "\"field-renamed\"";
            fields();
            oldNew();
            break;
        case TChangeKind::FieldMoved:
            json += "\"field-moved\"";
            fields();
            json += ",\"name\":";
            AppendJsonString(json, c.Old);
            break;
        case TChangeKind::FieldWidth:
            json += "\"field-width\"";
            fields();
            // Put in without quotes, as JSON numbers, so Old and New must hold plain digits for
            // this kind.
            json += ",\"old\":" + c.Old + ",\"new\":" + c.New;
            break;
        case TChangeKind::FieldRemoved:
            json += "\"field-removed\"";
            fields();
            json += ",\"name\":";
            AppendJsonString(json, c.Old);
            break;
        case TChangeKind::FieldAdded:
            json += "\"field-added\"";
            fields();
            json += ",\"name\":";
            AppendJsonString(json, c.New);
            break;
        case TChangeKind::RecordRemoved:
            json += "\"record-removed\",\"record_a\":" + std::to_string(c.RecordA) + ",";
            AppendCells(json, a.Doc.Table, c.RecordA);
            break;
        case TChangeKind::RecordAdded:
            json += "\"record-added\",\"record_b\":" + std::to_string(c.RecordB) + ",";
            AppendCells(json, b.Doc.Table, c.RecordB);
            break;
        case TChangeKind::RecordChanged:
            json += "\"record-changed\",\"record_a\":" + std::to_string(c.RecordA) +
                    ",\"record_b\":" + std::to_string(c.RecordB) + ",\"fields\":[";
            for (std::size_t k = 0; k < c.Cells.size(); ++k) {
                json += k ? ",{\"field\":" : "{\"field\":";
                AppendJsonString(json, c.Cells[k].Field);
                json += ",\"old\":";
                AppendJsonString(json, c.Cells[k].Old);
                json += ",\"new\":";
                AppendJsonString(json, c.Cells[k].New);
                json += '}';
            }
            json += ']';
            break;
        }
        PrintLine(json + "}");
    }
}

} // namespace

int DiffCommand(const TCliOptions& options) {
    // No flag of the command decides questions here: false answers them with Cancel or No.
    TConsolePort port(false);
    TCompareSide a, b;
    port.SetSubject(options.Files[0]);
    // 2 keeps a failed read apart from 1, which means that the sides differ. The first side that
    // fails ends the command, so the second is then not read.
    if (!ReadCompareSide(port, options.Files[0], a))
        return 2;
    port.SetSubject(options.Files[1]);
    if (!ReadCompareSide(port, options.Files[1], b))
        return 2;
    const TTableDiff diff = DiffTables(a.Doc.Table, b.Doc.Table);
    const std::vector<THeaderItem> header =
        options.Header ? HeaderChanges(a, b) : std::vector<THeaderItem>();
    // Header differences count only when asked for: without that option, two files that differ in
    // their dates alone give 0.
    if (diff.Equal() && header.empty())
        return 0;
    if (options.Json)
        PrintJson(a, b, diff, header);
    else
        PrintText(a, b, diff, header);
    return 1;
}

int RescueCommand(const TCliOptions& options) {
    const std::string& in = options.Files[0];
    const std::string& out = options.Files[1];
    TConsolePort port(false);
    port.SetForce(options.Force);
    port.SetSubject(in);
    // Checked before anything is read or written, so that the damaged file stays as it is. A
    // standard stream is no path and is left out of the comparison.
    if (in != kStandardStream && out != kStandardStream && SameFile(in, out)) {
        port.SetSubject(out);
        port.Say("the output is the damaged file itself; nothing was written");
        return 1;
    }
    TRescue rescue;
    std::string error;
    if (!RescueDatabaseFile(in, rescue, error)) {
        port.Say("cannot open: " + EscapeControls(error));
        return 1;
    }
    const std::string where =
        "the rest is in " +
        (out == kStandardStream ? std::string("standard output") : EscapeControls(out));
    // Said while the subject is still the input, and also when nothing was recovered, in which
    // case no output is written.
    port.Say(RescueReport(rescue, where));
    if (!rescue.Anything())
        return 1;
    // Failures from here on concern the output, and the port takes both name and reason from the
    // subject.
    port.SetSubject(out);
    // A name of one character gets ./ in front, so x is saved as ./x, the same file; the standard
    // stream's name must stay as it is to be known.
    return SaveDatabase(rescue.Doc, port,
                        out.size() >= 2 || out == kStandardStream ? out : "./" + out)
               ? 0
               : 1;
}
