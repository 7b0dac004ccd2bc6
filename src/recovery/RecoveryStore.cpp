/*
 * Turns a table into a recovery copy, text lines followed by a whole database file, and back, and
 * keeps such copies in a folder under names that begin with the id of the owning process. Write
 * hands bytes to a worker thread, which saves them through WriteNow, and Flush waits for it. A
 * copy left by an ended editor is listed by Abandoned, renamed by Claim, read by Read, and then
 * kept, set aside or discarded. Mutex_ guards the pending bytes and the state, FolderMutex_ the
 * folder; where both are held, FolderMutex_ is taken first.
 */
#include "recovery/RecoveryStore.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <charconv>
#include <cstring>

#include "files/AnsiText.h"
#include "files/PathNames.h"
#include "pdb/DatabaseLayout.h"

namespace {
// The reader compares the whole first line with this, so a changed text makes the copies already
// on disk unreadable.
const char kMagic[] = "Velmo-PC recovery copy 1";
// An editor's own copy is its id plus this suffix, a claimed one its id, a point, a number and
// this suffix. Remove and Abandoned tell copies from other files by it.
const char kCopySuffix[] = ".recovery";
// Far more than a full table of long texts takes.
constexpr std::uint64_t kCopyLimit = 256u << 20;

// The whole text must be the number: "12x" fails because parsing stops before its end, and an
// empty text fails too. A minus sign passes, so callers check ranges themselves.
bool ParseInt(std::string_view text, std::int64_t& value) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}

// --- The copy's text lines ---------------------------------------------------

// A value as one word: "=" and the bytes, those that are no plain visible
// ASCII as %XX.
std::string Word(std::string_view bytes) {
    // "a b%" becomes "=a%20b%25" and an empty value "=". Spaces and line ends never appear in a
    // word, which is what lets the reader split lines and words before it decodes anything.
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "=";
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b <= 0x20 || b >= 0x7F || b == '%') {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// Undoes Word. On false, bytes may hold the part decoded so far.
bool Unword(std::string_view word, std::string& bytes) {
    if (word.empty() || word.front() != '=')
        return false;
    bytes.clear();
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (word[i] != '%') {
            bytes += word[i];
            continue;
        }
        // A "%" needs two more characters: "=%4" is refused here, before the parse below could
        // reach past the word.
        if (i + 2 >= word.size())
            return false;
        int value = 0;
        const auto r = std::from_chars(word.data() + i + 1, word.data() + i + 3, value, 16);
        if (r.ec != std::errc() || r.ptr != word.data() + i + 3)
            return false;
        bytes += static_cast<char>(value);
        i += 2;
    }
    return true;
}

// Splits at each single space and keeps empty words, so a doubled or trailing space raises the
// count and the line fails its size check. Even an empty line gives one word, so w[0] exists for
// the caller.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// A name made of zero bytes only counts as none; one of spaces counts as a name.
bool HasVisibleName(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char ch) { return ch != '\0'; });
}

// The fields that a database file of the table gives back: up to the last
// named one.
int ReadableFields(const TCellTable& t) {
    // Column 0 holds the record numbers, so the search ends there and 0 means that no field is
    // named. With five columns and names in 1 and 2 only, f goes from 4 to 2.
    int f = t.ColCount() - 1;
    while (f > 0 && !HasVisibleName(t.Cells(f, 0)))
        --f;
    return f;
}

// True when the database file cannot give cell (c, r) back as it is: it
// drops zero bytes, keeps 199 bytes of a cell and 253 of a name, numbers the
// records itself and drops fields after the last named one.
bool NeedsOwnLine(const TCellTable& t, int c, int r, int fields) {
    const std::string& text = t.Cells(c, r);
    if (c == 0) {
        // The corner cell needs a line as soon as it has text, since the reader empties it. Below
        // it, row 12 needs none while it reads "0012".
        if (r == 0)
            return !text.empty();
        char number[16];
        const int n = std::snprintf(number, sizeof number, "%.4d", r);
        return text.size() != static_cast<std::size_t>(n) ||
               text.compare(0, text.size(), number) != 0;
    }
    if (c > fields)
        return !text.empty();
    return text.size() > (r == 0 ? kFieldNameLimit : kCellTextLimit) ||
           std::memchr(text.data(), 0, text.size()) != nullptr;
}

// The database file goes straight after the text lines, into the same string.
class TAppendSink : public TByteSink {
public:
    // Offsets given to Patch count from the start of the database file, not of the string: Base_
    // is the length of the text before it. With 300 bytes of text, offset 4 is byte 304.
    explicit TAppendSink(std::string& out) : Out_(out), Base_(out.size()) {}
    bool Append(const char* data, std::size_t size) override {
        Out_.append(data, size);
        return true;
    }
    bool Patch(std::uint64_t at, const char* data, std::size_t size) override {
        // Replaces as many bytes as it removes, so nothing behind them moves; the range must have
        // been appended before.
        Out_.replace(Base_ + static_cast<std::size_t>(at), size, data, size);
        return true;
    }

private:
    std::string& Out_;
    std::size_t Base_;
};

} // namespace

std::string DefaultRecoveryFolder() {
#ifdef _WIN32
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path would make the folder depend on the current directory, so it is passed over
    // like an unset one.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
#endif
    return QStringToPath(base + QStringLiteral("/Velmo-PC/recovery"));
}

bool IsImportedName(const std::string& fileName) {
    // Only the file name is searched, so a point in a folder's name does not count. "a.csv" is
    // imported, "a.PDB" is not, and a name without an extension is not either.
    const std::string name = FileNameOf(fileName);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return ext != ".pdb";
}

// --- The copy's bytes ----------------------------------------------------------

std::string BuildRecoveryCopy(const TDocument& doc, TDateTime saved) {
    // Gives an empty string for a table that does not fit the database layout. The order of two
    // lines matters: "Saved" stands second, where SameRecoveryContents skips it, and "Database"
    // last, where the reader stops taking lines.
    const TCellTable& t = doc.Table;
    if (!TableFitsLayout(t))
        return std::string();
    const int fields = ReadableFields(t);
    std::string out = kMagic;
    out += "\nSaved " + std::to_string(saved.Ms);
    out += "\nFile " + Word(doc.FileName());
    out += std::string("\nImported ") + (IsImportedName(doc.FileName()) ? "1" : "0");
    out += "\nName " + Word(doc.DatabaseName());
    out += "\nDate " + std::to_string(doc.DatabaseDate().Ms);
    out += "\nTable " + std::to_string(t.ColCount()) + " " + std::to_string(t.RowCount()) + " " +
           std::to_string(fields);
    out += "\nCurrent " + std::to_string(t.Col()) + " " + std::to_string(t.Row());
    out += "\nWidths";
    for (int c = 0; c < t.ColCount(); ++c)
        out += " " + std::to_string(t.ColWidths(c));
    // The stamp is the one line besides the cells that may be missing; the reader then leaves
    // OnDisk as a fresh document has it.
    if (!doc.OnDisk.Path.empty())
        out += "\nStamp " + Word(doc.OnDisk.Path) + " " + std::to_string(doc.OnDisk.Size) + " " +
               std::to_string(doc.OnDisk.ModifiedTime) + " " + std::to_string(doc.OnDisk.Hash);
    std::size_t textBytes = 0;
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c) {
            // Only an estimate for the reserve below, which spares the string from growing again
            // and again; a wrong one costs time, not correctness.
            textBytes += t.Cells(c, r).size() + 2;
            if (NeedsOwnLine(t, c, r, fields))
                out += "\nCell " + std::to_string(c) + " " + std::to_string(r) + " " +
                       Word(t.Cells(c, r));
        }
    // The database file's size is known only once written: room for its
    // twelve digits, filled in afterwards.
    out += "\nDatabase ";
    const std::size_t sizeAt = out.size();
    out += "000000000000\n";
    const std::size_t base = out.size();
    out.reserve(base + textBytes + 16 * static_cast<std::size_t>(t.RowCount()) + 1024);
    // The sink takes the present length as its base, so no text line may be added from here on.
    TAppendSink sink(out);
    WriteDatabaseFile(t, doc.DatabaseName(), DateToHeaderCount(doc.DatabaseDate()), sink);
    char size[16];
    std::snprintf(size, sizeof size, "%012zu", out.size() - base);
    // Twelve characters replace twelve, so the database bytes stay where they are: a size of 4096
    // is written as "000000004096".
    out.replace(sizeAt, 12, size, 12);
    return out;
}

// Reads in three steps: the lines into local values, a check of them together, then the document.
// On false, copy may be partly filled and is not to be used.
bool ReadRecoveryCopy(const std::string& bytes, TRecoveryCopy& copy) {
    copy = TRecoveryCopy();
    std::string_view rest(bytes);
    // Takes the line and its line end off rest, so that after the "Database" line rest is exactly
    // the database file, whose own bytes are never searched for lines. A last line without a line
    // end fails.
    auto nextLine = [&rest](std::string_view& line) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos)
            return false;
        line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kMagic)
        return false;

    TDocument& doc = copy.Doc;
    // The -1 of fields and the zeros of cols and rows make a copy without a "Table" line fail the
    // check below; a missing "Current" line just means cell 1, 1.
    std::int64_t cols = 0, rows = 0, fields = -1, col = 1, row = 1;
    std::vector<int> widths;
    struct TCell {
        std::int64_t C, R;
        std::string Text;
    };
    std::vector<TCell> cells;
    bool saved = false, file = false, name = false;
    std::string fileName, databaseName;
    std::int64_t date = 0;
    std::int64_t databaseSize = -1;
    // Only a valid "Database" line ends the loop. An unknown key or a wrong number of words
    // refuses the copy.
    while (databaseSize < 0) {
        if (!nextLine(line))
            return false;
        const std::vector<std::string_view> w = Words(line);
        const std::string_view key = w[0];
        auto number = [&w](std::size_t i, std::int64_t& v) {
            return i < w.size() && ParseInt(w[i], v);
        };
        if (key == "Saved" && w.size() == 2) {
            saved = number(1, copy.Saved.Ms);
        } else if (key == "File" && w.size() == 2) {
            file = Unword(w[1], fileName);
        } else if (key == "Imported" && w.size() == 2) {
            copy.Imported = w[1] == "1";
        } else if (key == "Name" && w.size() == 2) {
            name = Unword(w[1], databaseName);
        } else if (key == "Date" && w.size() == 2) {
            if (!number(1, date))
                return false;
        } else if (key == "Table" && w.size() == 4) {
            if (!number(1, cols) || !number(2, rows) || !number(3, fields))
                return false;
        } else if (key == "Current" && w.size() == 3) {
            if (!number(1, col) || !number(2, row))
                return false;
        } else if (key == "Widths") {
            for (std::size_t i = 1; i < w.size(); ++i) {
                std::int64_t v = 0;
                if (!number(i, v) || v < 0 || v > 100000)
                    return false;
                widths.push_back(static_cast<int>(v));
            }
        } else if (key == "Stamp" && w.size() == 5) {
            if (!Unword(w[1], doc.OnDisk.Path) || !number(2, doc.OnDisk.Size) ||
                !number(3, doc.OnDisk.ModifiedTime))
                return false;
            // Read straight into the type of Hash, not through number, which takes signed 64-bit
            // values only.
            const auto r = std::from_chars(w[4].data(), w[4].data() + w[4].size(), doc.OnDisk.Hash);
            if (r.ec != std::errc() || r.ptr != w[4].data() + w[4].size())
                return false;
        } else if (key == "Cell" && w.size() == 4) {
            TCell cell;
            if (!number(1, cell.C) || !number(2, cell.R) || !Unword(w[3], cell.Text))
                return false;
            // Held back until the table has its size and the database file's contents, which these
            // texts are to replace.
            cells.push_back(std::move(cell));
        } else if (key == "Database" && w.size() == 2) {
            if (!number(1, databaseSize) || databaseSize < 0)
                return false;
        } else {
            return false;
        }
    }
    // Both counts include the row of names or the column of numbers, hence a least value of 2 and
    // limits one above the database's. They are checked before being narrowed to int below. The
    // size of rest must match exactly, so a copy cut short is refused.
    if (!saved || !file || !name || cols < 2 || cols > kMaxFields + 1 || rows < 2 ||
        rows > kMaxRecords + 1 || fields < 0 || fields >= cols ||
        widths.size() != static_cast<std::size_t>(cols) ||
        rest.size() != static_cast<std::size_t>(databaseSize))
        return false;

    doc.SetFileName(std::move(fileName));
    doc.SetDatabaseName(std::move(databaseName));
    doc.SetDatabaseDate(TDateTime{date});
    TCellTable& t = doc.Table;
    // The file must agree with the "Table" line: as many fields, and one record for each row but
    // the row of names. With no named field the file is not read; an empty table of the right size
    // is built and the "Cell" lines bring its texts.
    if (fields > 0) {
        TMemoryByteSource src(rest.data(), rest.size());
        TByteSpan head;
        if (!src.Read(0, kHeaderSize, head) || head.Size < kHeaderSize)
            return false;
        const TDatabaseInfo info = DecodeHeader(head.Data);
        TRecordScan scan;
        if (!IsVelmoHeader(info) || ScanRecordList(src, info, scan) != TReadFailure::None ||
            scan.FieldCount != fields ||
            scan.TextOffsets.size() != static_cast<std::size_t>(rows - 1) ||
            FillTable(src, scan, t) != TReadFailure::None)
            return false;
    } else {
        t.SetRowCount(0);
        t.SetColCount(static_cast<int>(cols));
        t.SetRowCount(static_cast<int>(rows));
        WriteRecordNumbers(t);
    }
    // Brings back the columns after the last named one: with 6 columns and 3 readable fields,
    // columns 4 and 5 get their texts from "Cell" lines.
    t.SetColCount(static_cast<int>(cols));
    t.SetCell(0, 0, std::string());
    for (int c = 0; c < cols; ++c)
        t.SetColWidth(c, widths[static_cast<std::size_t>(c)]);
    // These come last, so that they win over the shortened or altered texts the database file
    // gave. A cell outside the table refuses the whole copy.
    for (TCell& cell : cells) {
        if (cell.C < 0 || cell.C >= cols || cell.R < 0 || cell.R >= rows)
            return false;
        t.SetCell(static_cast<int>(cell.C), static_cast<int>(cell.R), std::move(cell.Text));
    }
    // A position outside the cells is no reason to refuse the copy. If either part is out of
    // range, both fall back to 1.
    const bool inside = col >= 1 && col < cols && row >= 1 && row < rows;
    t.SetCurrent(inside ? static_cast<int>(col) : 1, inside ? static_cast<int>(row) : 1);
    // The bytes are kept as they were read, for KeepAsDatabase to write out unchanged.
    copy.Database.assign(rest.data(), rest.size());
    doc.SetModified(true);
    return true;
}

bool SameRecoveryContents(std::string_view a, std::string_view b) {
    // Everything but the time of writing, which stands on the second line.
    auto afterSaved = [](std::string_view s) {
        // Compares from the second line end on, so the first line drops out along with the time.
        // Bytes with fewer than two line ends are compared whole.
        const std::size_t first = s.find('\n');
        const std::size_t second = first == s.npos ? s.npos : s.find('\n', first + 1);
        return second == s.npos ? s : s.substr(second);
    };
    return afterSaved(a) == afterSaved(b);
}

// --- The file name of a kept table ----------------------------------------------

std::string KeptName(const TRecoveryCopy& copy) {
    // The extension goes, and a point left at the end with it, as KeepAsDatabase adds ".pdb"
    // itself.
    std::string base = ReplaceExtension(FileNameOf(copy.Doc.FileName()), "");
    if (!base.empty() && base.back() == '.')
        base.pop_back();
    // Room for the time, a number and the extension in the 255 bytes a name
    // may have, cut where no UTF-8 character is split.
    if (base.size() > 200) {
        // base[cut] is the first byte to go. If a two-byte character fills bytes 199 and 200, byte
        // 200 is a continuation byte, so cut steps back to 199 and the whole character goes.
        std::size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.resize(cut);
    }
    for (char& ch : base) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7F || std::strchr("/\\:*?\"<>|", ch) != nullptr)
            ch = '_';
    }
    if (!base.empty() && base.front() == '.')
        base.front() = '_'; // no hidden file, no "." or ".."
    if (base.empty())
        base = "Table";
    const TBrokenDownTime b = BreakDown(copy.Saved);
    char when[48];
    // Hyphens part the hours, minutes and seconds because a colon is among the characters replaced
    // above.
    std::snprintf(when, sizeof when, " %04d-%02d-%02d %02d-%02d-%02d", b.Year, b.Month, b.Day,
                  b.Hour, b.Minute, b.Second);
    return base + when;
}

// --- The store -------------------------------------------------------------------

TRecoveryStore::TRecoveryStore(std::string folder, TProcessId self)
    : Folder_(std::move(folder), std::string()), Self_(std::move(self)) {}

// The worker leaves only when nothing is pending, so bytes handed over just before are still
// written; the join waits for that.
TRecoveryStore::~TRecoveryStore() {
    {
        std::lock_guard lock(Mutex_);
        Stop_ = true;
    }
    Wake_.notify_all();
    if (Worker_.joinable())
        Worker_.join();
}

std::string TRecoveryStore::OwnPath() const {
    return Folder_.PathOf(Self_.Text() + kCopySuffix);
}

bool TRecoveryStore::Open() {
    std::lock_guard lock(FolderMutex_);
    return OpenLocked();
}

// The caller holds FolderMutex_. This takes Mutex_ inside it, so nobody may wait for FolderMutex_
// while holding Mutex_. The folder is opened here once only, and a refusal is recorded as a state
// that later writes leave alone.
bool TRecoveryStore::OpenLocked() {
    if (!Tried_) {
        Tried_ = true;
        if (!Folder_.Open() && !Folder_.Refusal().empty()) {
            std::lock_guard lock(Mutex_);
            State_ = {false, true, Folder_.Refusal()};
        }
    }
    // A folder that could not be made is tried again by the next write,
    // which tells why it failed.
    return Folder_.IsOpen();
}

TCopyState TRecoveryStore::State() const {
    std::lock_guard lock(Mutex_);
    return State_;
}

// Returns without waiting for the disk. Only one set of bytes waits at a time: if A is being
// written and B and then C arrive, B is dropped and C follows A. The thread starts with the first
// write.
void TRecoveryStore::Write(std::string bytes) {
    {
        std::lock_guard lock(Mutex_);
        Pending_ = std::move(bytes);
        if (!Worker_.joinable())
            Worker_ = std::thread([this] { Work(); });
    }
    Wake_.notify_all();
}

void TRecoveryStore::Work() {
    std::unique_lock lock(Mutex_);
    for (;;) {
        Wake_.wait(lock, [this] { return Pending_ || Stop_; });
        if (!Pending_)
            return; // stopped with nothing left to write
        const std::string bytes = std::move(*Pending_);
        Pending_.reset();
        // Set under the same lock that empties Pending_, so Flush and Remove find no moment at
        // which the bytes are neither pending nor being written.
        Busy_ = true;
        // Write and State need not wait for the disk, and WriteNow can itself take Mutex_ through
        // OpenLocked.
        lock.unlock();
        std::string error;
        const bool ok = WriteNow(bytes, error);
        lock.lock();
        Busy_ = false;
        if (!State_.Refused) {
            State_.Ok = ok;
            State_.Reason = ok ? std::string() : error;
        }
        Idle_.notify_all();
    }
}

// Runs on the worker without Mutex_. A refusal ends it before anything is written; otherwise the
// same file name is used each time, so the process has one current copy.
bool TRecoveryStore::WriteNow(const std::string& bytes, std::string& error) {
    std::lock_guard lock(FolderMutex_);
    OpenLocked();
    if (!Folder_.Refusal().empty()) {
        error = Folder_.Refusal();
        return false;
    }
    return Folder_.Write(Self_.Text() + kCopySuffix, bytes, true, error);
}

// Waits until no bytes are pending or being written, then tells how the last write went. A Write
// that comes in meanwhile lengthens the wait.
bool TRecoveryStore::Flush() {
    std::unique_lock lock(Mutex_);
    Idle_.wait(lock, [this] { return !Pending_ && !Busy_; });
    return State_.Ok;
}

void TRecoveryStore::Remove() {
    {
        std::unique_lock lock(Mutex_);
        // The waiting bytes go first and a write under way is let finish; otherwise the worker
        // could put the copy back after it was removed.
        Pending_.reset();
        Idle_.wait(lock, [this] { return !Busy_; });
    }
    std::lock_guard lock(FolderMutex_);
    // The point keeps another id that merely begins alike from matching. The prefix covers the own
    // copy and the claimed ones, while files set aside end in ".damaged" and stay.
    const std::string own = Self_.Text() + ".";
    const std::size_t suffix = std::strlen(kCopySuffix);
    for (const TRecoveryFolder::TEntry& e : Folder_.OwnFiles()) {
        const std::string& name = e.Name;
        if (name.rfind(own, 0) == 0 && name.size() > suffix &&
            name.compare(name.size() - suffix, suffix, kCopySuffix) == 0)
            Folder_.Remove(name);
    }
}

// Lists the copies whose editor no longer runs, the newest first, and removes the temporary files
// of such editors on the way. Without an open folder the list is empty.
std::vector<std::string> TRecoveryStore::Abandoned() {
    std::lock_guard lock(FolderMutex_);
    std::vector<std::pair<std::int64_t, std::string>> found;
    if (!OpenLocked())
        return {};
    const std::size_t suffix = std::strlen(kCopySuffix);
    // Whose a file is, its name says: the editor that wrote it or took it
    // over (a hidden temporary file: after the point).
    auto ended = [this](std::string_view name) {
        const auto owner = TProcessId::FromText(name.substr(0, name.find('.')));
        // A name without a readable id counts as ended, so such a copy is offered too. Files of
        // this process never count.
        return !owner || (!(*owner == Self_) && !IsRunning(*owner));
    };
    for (const TRecoveryFolder::TEntry& e : Folder_.OwnFiles(true)) {
        const std::string& name = e.Name;
        if (name.front() == '.') {
            // What a killed editor left of a copy it was writing.
            const std::string_view rest = std::string_view(name).substr(1);
            // Since ended is also true for an unreadable id, the id is checked on its own here: a
            // temporary file that names no owner is left alone.
            if (rest.find(kCopySuffix) != std::string_view::npos && name.size() > 4 &&
                name.compare(name.size() - 4, 4, ".tmp") == 0 &&
                TProcessId::FromText(rest.substr(0, rest.find('.'))) && ended(rest))
                Folder_.Remove(name);
            continue;
        }
        if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kCopySuffix) != 0)
            continue;
        if (TProcessId::FromText(std::string_view(name).substr(0, name.find('.'))) && !ended(name))
            continue;
        found.emplace_back(e.Modified, Folder_.PathOf(name));
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

// The new name begins with this process's id, so the Abandoned of other editors skips the copy
// while this one runs. An empty result means that the copy is gone or that none of the numbers 1
// to 999 worked.
std::string TRecoveryStore::Claim(const std::string& path) {
    std::lock_guard lock(FolderMutex_);
    const std::string name = FileNameOf(path);
    for (int n = 1; n < 1000; ++n) {
        const std::string taken = Self_.Text() + "." + std::to_string(n) + kCopySuffix;
        if (Folder_.Exists(taken))
            continue;
        // One step: of two editors taking it at once, one finds it gone.
        if (Folder_.Rename(name, taken))
            return Folder_.PathOf(taken);
        if (!Folder_.Exists(name))
            return std::string();
    }
    return std::string();
}

// Only the file name of path is used, so the file is looked for in the store's folder whatever
// folder path names.
bool TRecoveryStore::Read(const std::string& path, TRecoveryCopy& copy) {
    std::lock_guard lock(FolderMutex_);
    std::string bytes, error;
    return Folder_.Read(FileNameOf(path), kCopyLimit, bytes, error) &&
           ReadRecoveryCopy(bytes, copy);
}

// Writes the database part under the first free name, "x.pdb", then "x (2).pdb" and so on. The
// claimed copy is discarded only after a write that succeeded; an empty result leaves it in place.
std::string TRecoveryStore::KeepAsDatabase(const std::string& claimed, const TRecoveryCopy& copy) {
    const std::string base = KeptName(copy);
    std::string name;
    {
        std::lock_guard lock(FolderMutex_);
        for (int n = 1; n < 1000; ++n) {
            name = base + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + ".pdb";
            std::string error;
            bool taken = false;
            // Never over a file or link that is there: the next number instead.
            if (Folder_.Write(name, copy.Database, false, error, &taken))
                break;
            // A failure other than a name in use would meet the next number as well, so it ends
            // the search.
            if (!taken)
                return std::string();
            // Emptied so that a search that runs out of numbers is told from one that found a
            // name.
            name.clear();
        }
    }
    if (name.empty())
        return std::string();
    // Called after the block has ended, as Discard takes FolderMutex_ itself.
    Discard(claimed);
    return Folder_.PathOf(name);
}

// The ending ".damaged" takes the file off the list of Abandoned while its bytes stay.
// "x.recovery" becomes "x.recovery.damaged", or "x.recovery.2.damaged" if that fails. When no
// rename works, the path comes back as it was given.
std::string TRecoveryStore::SetAside(const std::string& claimed) {
    std::lock_guard lock(FolderMutex_);
    const std::string name = FileNameOf(claimed);
    for (int n = 1; n < 1000; ++n) {
        const std::string aside =
            name + (n == 1 ? std::string() : "." + std::to_string(n)) + ".damaged";
        if (Folder_.Rename(name, aside))
            return Folder_.PathOf(aside);
        if (!Folder_.Exists(name))
            break;
    }
    return claimed;
}

void TRecoveryStore::Discard(const std::string& path) {
    std::lock_guard lock(FolderMutex_);
    Folder_.Remove(FileNameOf(path));
}
