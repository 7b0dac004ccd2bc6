/*
 * Turns a document into one self-contained string, reads such a string back, and keeps the strings
 * as files in a folder that several editor processes may share. The string is a run of text lines,
 * each a key and its blank-separated words, then the database file. BuildRecoveryCopy and
 * ReadRecoveryCopy must agree on these lines, so a change to one needs the matching change in the
 * other. TRecoveryStore hands finished strings to its worker through Pending_; Mutex_ guards that
 * and the flags beside it. A copy's file name begins with the id of the process that holds it,
 * which is how OfferRecovery finds abandoned ones at start-up.
 */
#include "dbfile/RecoveryStore.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dbfile/AnsiText.h"
#include "dbfile/AtomicFile.h"
#include "dbfile/DatabaseLayout.h"
#include "dbfile/PathNames.h"

namespace fs = std::filesystem;

const char kRecoverCaption[] = "Recover";

namespace {
// The reader compares the whole first line with this text, so changing it makes the copies already
// on disk unreadable.
const char kMagic[] = "Velmo-PC recovery copy 1";
// Remove and Abandoned know a copy by this ending. A file that gets a further ending, as SetAside
// gives it, drops out of both.
const char kCopySuffix[] = ".recovery";
// Far more than a full table of long texts takes.
constexpr std::uint64_t kCopyLimit = 256u << 20;

// Takes the text only when all of it is one decimal number. For "12x" the result is false although
// value has become 12, so callers must not use value after a failure.
bool ParseInt(std::string_view text, std::int64_t& value) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}

// --- The copy's text lines ---------------------------------------------------

// A value as one word: "=" and the bytes, those that are no plain visible
// ASCII as %XX.
std::string Word(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    // The leading "=" keeps an empty value a word of its own; without it the line would be one
    // word short to the eye and Unword could not tell a value from junk.
    std::string out = "=";
    for (char ch : bytes) {
        // Unsigned, so that bytes from 0x80 up compare as large numbers and the shift below gives
        // an index of 0 to 15.
        const auto b = static_cast<unsigned char>(ch);
        // A blank would split the word, a line end would split the line, and a bare percent sign
        // would read as an escape. The text "a b%" becomes "=a%20b%25".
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

// The reverse of Word. On false, bytes may hold the part decoded so far.
bool Unword(std::string_view word, std::string& bytes) {
    if (word.empty() || word.front() != '=')
        return false;
    bytes.clear();
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (word[i] != '%') {
            bytes += word[i];
            continue;
        }
        // Both digits must lie inside the word: in "=%4" the sign is at 1 and the size is 3, so 1
        // + 2 >= 3 refuses it.
        if (i + 2 >= word.size())
            return false;
        int value = 0;
        const auto r = std::from_chars(word.data() + i + 1, word.data() + i + 3, value, 16);
        // The parse must use up both characters; "%4G" stops after the 4 and is refused.
        if (r.ec != std::errc() || r.ptr != word.data() + i + 3)
            return false;
        bytes += static_cast<char>(value);
        i += 2;
    }
    return true;
}

// Splits at every single blank, so two blanks in a row give an empty word between them. Even an
// empty line gives one empty word, which lets the reader use w[0] unchecked. The words point into
// the line's own bytes.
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

// A name made up of zero bytes alone counts as no name, just like an empty one.
bool HasVisibleName(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char ch) { return ch != '\0'; });
}

// The fields that a database file of the table gives back: up to the last
// named one.
int ReadableFields(const TCellTable& t) {
    // Column 0 holds the record numbers, so the count stops there: 0 means that no field is named.
    // With the names "A", "", "B", "" in columns 1 to 4 the result is 3.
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
        // The reader empties the corner cell, so any text in it has to travel on its own line.
        if (r == 0)
            return !text.empty();
        char number[16];
        // Row 7 is expected to read "0007" and row 12345 "12345"; a number cell with anything
        // else, even "7", gets its own line.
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
    // Must be made when the text lines are complete, because the string's size at this moment
    // becomes the start of the database file.
    explicit TAppendSink(std::string& out) : Out_(out), Base_(out.size()) {}
    bool Append(const char* data, std::size_t size) override {
        Out_.append(data, size);
        return true;
    }
    bool Patch(std::uint64_t at, const char* data, std::size_t size) override {
        // Offsets count from the database file's first byte: with Base_ at 300, a patch at 4 lands
        // at 304. As many bytes go in as come out, so nothing behind them moves.
        Out_.replace(Base_ + static_cast<std::size_t>(at), size, data, size);
        return true;
    }

private:
    std::string& Out_;
    // An offset and not a pointer, since appending may move the string's memory.
    std::size_t Base_;
};

std::string FromFsPath(const fs::path& path) {
#ifdef _WIN32
    // Goes through the wide form, since the narrow one on Windows cannot hold every file name.
    return QStringToPath(QString::fromStdWString(path.wstring()));
#else
    return path.string();
#endif
}

// An empty folder stays empty, so that the joined name is relative to the current directory and
// not to the root.
std::string FolderName(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string TimeText(TDateTime t) {
    const TBrokenDownTime b = BreakDown(t);
    const QDateTime dt(QDate(b.Year, b.Month, b.Day), QTime(b.Hour, b.Minute, b.Second));
    QString text = QLocale::system().toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   QLocale::system().toString(dt.time(), QLocale::ShortFormat);
    text.replace(QChar(0x202F), QLatin1Char(' ')); // a narrow blank some locales put before AM
    return ToAnsi(text);
}

// A file name for a kept table: its own name and the time of the copy.
std::string KeptName(const TRecoveryCopy& copy) {
    // The dot that may remain once the extension is emptied is cut off next, and a table without a
    // file name is called "Table".
    std::string base = ReplaceExtension(FileNameOf(copy.Doc.FileName()), "");
    if (!base.empty() && base.back() == '.')
        base.pop_back();
    if (base.empty())
        base = "Table";
    const TBrokenDownTime b = BreakDown(copy.Saved);
    char when[48];
    // Hyphens stand in the time because Windows allows no colon in a file name. The fixed widths
    // make the kept files of one table sort by time.
    std::snprintf(when, sizeof when, " %04d-%02d-%02d %02d-%02d-%02d", b.Year, b.Month, b.Day,
                  b.Hour, b.Minute, b.Second);
    return base + when;
}
} // namespace

std::string DefaultRecoveryFolder() {
#ifdef _WIN32
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rules have a relative path ignored, so it is treated like a variable that is not
    // set.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
#endif
    return QStringToPath(base + QStringLiteral("/Velmo-PC/recovery"));
}

bool IsImportedName(const std::string& fileName) {
    const std::string name = FileNameOf(fileName);
    const std::size_t dot = name.rfind('.');
    // A name without an extension, such as that of a new table, does not count as imported.
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot);
    // Lower case makes ".PDB" and ".pdb" the same. The unsigned parameter matters, as tolower is
    // undefined for negative values other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return ext != ".pdb";
}

// --- The copy's bytes ----------------------------------------------------------

std::string BuildRecoveryCopy(const TDocument& doc, TDateTime saved) {
    const TCellTable& t = doc.Table;
    // An empty string tells the caller that there is no copy to write, because the database layout
    // cannot take a table of this size.
    if (!TableFitsLayout(t))
        return std::string();
    const int fields = ReadableFields(t);
    std::string out = kMagic;
    // Has to stay the second line: SameRecoveryContents skips the first two lines to leave the
    // time out of its comparison.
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
    // Left out for a document that has no file on disk behind it; the reader then leaves OnDisk at
    // its defaults.
    if (!doc.OnDisk.Path.empty())
        out += "\nStamp " + Word(doc.OnDisk.Path) + " " + std::to_string(doc.OnDisk.Size) + " " +
               std::to_string(doc.OnDisk.ModifiedTime) + " " + std::to_string(doc.OnDisk.Hash);
    std::size_t textBytes = 0;
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c) {
            // Adds up a rough size for the reserve below. A poor estimate costs a reallocation or
            // some memory, never a wrong copy.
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
    // Counts from behind the line end, so that it marks the first byte of the database file.
    const std::size_t base = out.size();
    out.reserve(base + textBytes + 16 * static_cast<std::size_t>(t.RowCount()) + 1024);
    TAppendSink sink(out);
    WriteDatabaseFile(t, doc.DatabaseName(), DateToHeaderCount(doc.DatabaseDate()), sink);
    char size[16];
    std::snprintf(size, sizeof size, "%012zu", out.size() - base);
    // Exactly the twelve zeros are overwritten and the line end after them stays: 4096 bytes give
    // "000000004096".
    out.replace(sizeAt, 12, size, 12);
    return out;
}

bool ReadRecoveryCopy(const std::string& bytes, TRecoveryCopy& copy) {
    copy = TRecoveryCopy();
    std::string_view rest(bytes);
    // Cuts the next line off rest. Text without a line end is no line, so a copy that breaks off
    // among its text lines is refused.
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
    // These starting values stand for lines that never came: without a Table line the zero counts
    // fail the check after the loop, while a missing Current line just means cell (1, 1).
    std::int64_t cols = 0, rows = 0, fields = -1, col = 1, row = 1;
    std::vector<int> widths;
    struct TCell {
        std::int64_t C, R;
        std::string Text;
    };
    // Held back until the table has its final size and contents, because the Cell lines come
    // before the database file.
    std::vector<TCell> cells;
    bool saved = false, file = false, name = false;
    std::string fileName, databaseName;
    std::int64_t date = 0;
    std::int64_t databaseSize = -1;
    // The Database line is the only one that sets the size, and so it ends the loop with rest
    // standing at the database file's first byte.
    while (databaseSize < 0) {
        if (!nextLine(line))
            return false;
        const std::vector<std::string_view> w = Words(line);
        const std::string_view key = w[0];
        auto number = [&w](std::size_t i, std::int64_t& v) {
            return i < w.size() && ParseInt(w[i], v);
        };
        if (key == "Saved" && w.size() == 2) {
            // A bad number is not refused here but leaves saved false, which the check after the
            // loop catches; File and Name work the same way.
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
                // The range is checked before the value is narrowed to int.
                if (!number(i, v) || v < 0 || v > 100000)
                    return false;
                widths.push_back(static_cast<int>(v));
            }
        } else if (key == "Stamp" && w.size() == 5) {
            if (!Unword(w[1], doc.OnDisk.Path) || !number(2, doc.OnDisk.Size) ||
                !number(3, doc.OnDisk.ModifiedTime))
                return false;
            // Read straight into the field's own type, since ParseInt only fills signed 64-bit
            // values.
            const auto r = std::from_chars(w[4].data(), w[4].data() + w[4].size(), doc.OnDisk.Hash);
            if (r.ec != std::errc() || r.ptr != w[4].data() + w[4].size())
                return false;
        } else if (key == "Cell" && w.size() == 4) {
            TCell cell;
            if (!number(1, cell.C) || !number(2, cell.R) || !Unword(w[3], cell.Text))
                return false;
            cells.push_back(std::move(cell));
        } else if (key == "Database" && w.size() == 2) {
            if (!number(1, databaseSize) || databaseSize < 0)
                return false;
        } else {
            // An unknown key or a wrong number of words makes the whole copy unreadable, so a new
            // kind of line also needs a branch here.
            return false;
        }
    }
    // The counts include column 0 and the row of names: 3 fields and 10 records are 4 columns and
    // 11 rows. The bytes left must match the announced size exactly, which refuses a shortened
    // file as well as a lengthened one.
    if (!saved || !file || !name || cols < 2 || cols > kMaxFields + 1 || rows < 2 ||
        rows > kMaxRecords + 1 || fields < 0 || fields >= cols ||
        widths.size() != static_cast<std::size_t>(cols) ||
        rest.size() != static_cast<std::size_t>(databaseSize))
        return false;

    doc.SetFileName(std::move(fileName));
    doc.SetDatabaseName(std::move(databaseName));
    doc.SetDatabaseDate(TDateTime{date});
    TCellTable& t = doc.Table;
    // With no named field the database file has no field to give back, so the other branch builds
    // an empty table of the right size and the Cell lines bring any texts.
    if (fields > 0) {
        TMemoryByteSource src(rest.data(), rest.size());
        TByteSpan head;
        if (!src.Read(0, kHeaderSize, head) || head.Size < kHeaderSize)
            return false;
        const TDatabaseInfo info = DecodeHeader(head.Data);
        TRecordScan scan;
        // The database file must agree with the Table line: "Table 6 11 3" calls for 3 fields and
        // 10 records.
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
    // Brings back the fields after the last named one. In that example the file gives columns 0 to
    // 3, and 4 and 5 are added here.
    t.SetColCount(static_cast<int>(cols));
    t.SetCell(0, 0, std::string());
    for (int c = 0; c < cols; ++c)
        t.SetColWidth(c, widths[static_cast<std::size_t>(c)]);
    // Comes after the database file has been read, so that the exact texts replace the shortened
    // ones. The range is checked here because a Cell line may be read before the Table line.
    for (TCell& cell : cells) {
        if (cell.C < 0 || cell.C >= cols || cell.R < 0 || cell.R >= rows)
            return false;
        t.SetCell(static_cast<int>(cell.C), static_cast<int>(cell.R), std::move(cell.Text));
    }
    // A current cell outside the table is no reason to refuse the copy. Cell (1, 1) exists, since
    // fewer than 2 columns or rows were refused above.
    const bool inside = col >= 1 && col < cols && row >= 1 && row < rows;
    t.SetCurrent(inside ? static_cast<int>(col) : 1, inside ? static_cast<int>(row) : 1);
    copy.Database.assign(rest.data(), rest.size());
    doc.SetModified(true);
    return true;
}

bool SameRecoveryContents(std::string_view a, std::string_view b) {
    // Everything but the time of writing, which stands on the second line.
    auto afterSaved = [](std::string_view s) {
        const std::size_t first = s.find('\n');
        const std::size_t second = first == s.npos ? s.npos : s.find('\n', first + 1);
        // Text with fewer than two line ends is compared whole, so two empty strings count as the
        // same.
        return second == s.npos ? s : s.substr(second);
    };
    return afterSaved(a) == afterSaved(b);
}

// --- The store -------------------------------------------------------------------

TRecoveryStore::TRecoveryStore(std::string folder, TProcessId self)
    : Folder_(std::move(folder)), Self_(std::move(self)) {}

// A write still waiting is carried out first, because Work looks at Pending_ before it gives up.
// The flag is set under the lock so that the worker cannot miss it between its check and its
// sleep.
TRecoveryStore::~TRecoveryStore() {
    {
        std::lock_guard lock(Mutex_);
        Stop_ = true;
    }
    Wake_.notify_all();
    // Without a single Write there is no thread to join.
    if (Worker_.joinable())
        Worker_.join();
}

std::string TRecoveryStore::OwnPath() const {
    return FolderName(Folder_) + Self_.Text() + kCopySuffix;
}

void TRecoveryStore::Write(std::string bytes) {
    {
        std::lock_guard lock(Mutex_);
        // Replaces a copy that still waits, so that only the newest reaches the disk.
        Pending_ = std::move(bytes);
        // The thread starts with the first write; a store that only looks for abandoned copies
        // never has one.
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
        // Set before the lock is let go. Otherwise Flush and Remove could see nothing pending and
        // nothing busy while the file is still to be written.
        Busy_ = true;
        // The disk is used without the lock, so that Write can leave a newer copy meanwhile
        // without waiting.
        lock.unlock();
        const bool ok = WriteNow(bytes);
        lock.lock();
        Busy_ = false;
        LastOk_ = ok;
        Idle_.notify_all();
    }
}

// Runs on the worker without the lock, which works because Folder_ and Self_ do not change after
// construction. Errors in making the folder are passed over; they show when the file cannot be
// written.
bool TRecoveryStore::WriteNow(const std::string& bytes) {
    std::error_code ec;
    const fs::path folder = ToFsPath(Folder_);
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        // The tables of the user's files: for the user's eyes only.
        fs::permissions(folder, fs::perms::owner_all, ec);
    }
    std::string error;
    return WriteWholeFile(OwnPath(), bytes, error);
}

bool TRecoveryStore::Flush() {
    std::unique_lock lock(Mutex_);
    Idle_.wait(lock, [this] { return !Pending_ && !Busy_; });
    // Starts out true, so a flush without any write reports success.
    return LastOk_;
}

void TRecoveryStore::Remove() {
    {
        std::unique_lock lock(Mutex_);
        // The waiting write is dropped first and the one under way is awaited, or the worker would
        // put the file back after its removal.
        Pending_.reset();
        Idle_.wait(lock, [this] { return !Busy_; });
    }
    std::error_code ec;
    const std::string own = Self_.Text();
    // A folder that does not exist sets ec and gives an empty loop.
    for (const auto& e : fs::directory_iterator(ToFsPath(Folder_), ec)) {
        const std::string name = e.path().filename().string();
        // The dot after the id keeps out a longer id that begins the same way: "12." does not
        // match "123.recovery". Both the own copy and those renamed by Claim do match.
        if (name.rfind(own + ".", 0) == 0 && name.size() > std::strlen(kCopySuffix) &&
            name.compare(name.size() - std::strlen(kCopySuffix), std::string::npos, kCopySuffix) ==
                0)
            fs::remove(e.path(), ec);
    }
}

std::vector<std::string> TRecoveryStore::Abandoned() const {
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code ec;
    const std::size_t suffix = std::strlen(kCopySuffix);
    for (const auto& e : fs::directory_iterator(ToFsPath(Folder_), ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() <= suffix || name.front() == '.' ||
            name.compare(name.size() - suffix, suffix, kCopySuffix) != 0 || !e.is_regular_file(ec))
            continue;
        // Whose it is, the file's name says: the editor that wrote it or
        // took it over.
        const auto owner = TProcessId::FromText(std::string_view(name).substr(0, name.find('.')));
        // The id ends at the first dot, so its text must not contain one. A copy whose name yields
        // no id counts as abandoned; copies of this process, claimed ones included, do not.
        if (owner && (*owner == Self_ || IsRunning(*owner)))
            continue;
        found.emplace_back(e.last_write_time(ec), FromFsPath(e.path()));
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

std::string TRecoveryStore::Claim(const std::string& path) {
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        const std::string taken =
            FolderName(Folder_) + Self_.Text() + "." + std::to_string(n) + kCopySuffix;
        // A rename may replace an existing file, so a number already in use is passed over.
        if (fs::exists(ToFsPath(taken), ec))
            continue;
        // One step: of two editors taking it at once, one finds it gone.
        fs::rename(ToFsPath(path), ToFsPath(taken), ec);
        // A failed rename ends the search at once instead of trying the next number.
        return ec ? std::string() : taken;
    }
    return std::string();
}

std::string TRecoveryStore::KeepAsDatabase(const std::string& claimed, const TRecoveryCopy& copy) {
    const std::string base = FolderName(Folder_) + KeptName(copy);
    std::error_code ec;
    std::string path = base + ".pdb";
    // A name already taken gets " (2)", " (3)" and so on, so that tables kept earlier are not
    // overwritten.
    for (int n = 2; fs::exists(ToFsPath(path), ec) && n < 1000; ++n)
        path = base + " (" + std::to_string(n) + ").pdb";
    std::string error;
    // The copy is discarded only after this write has succeeded; on failure it is still there for
    // the caller to set aside.
    if (!WriteWholeFile(path, copy.Database, error))
        return std::string();
    Discard(claimed);
    return path;
}

std::string TRecoveryStore::SetAside(const std::string& claimed) {
    const std::string aside = claimed + ".damaged";
    std::error_code ec;
    fs::rename(ToFsPath(claimed), ToFsPath(aside), ec);
    // When the rename fails the file still has its old name, so the path returned is where it can
    // be found either way.
    return ec ? claimed : aside;
}

void TRecoveryStore::Discard(const std::string& path) {
    std::error_code ec;
    fs::remove(ToFsPath(path), ec);
}

// --- Start-up ----------------------------------------------------------------------

std::string OfferRecovery(TRecoveryStore& store, TDocument& doc, TUserPort& port,
                          TMainHooks& hooks) {
    for (const std::string& found : store.Abandoned()) {
        // Claimed before it is read or asked about, so that two editors starting together do not
        // offer the same table.
        const std::string claimed = store.Claim(found);
        if (claimed.empty())
            continue; // another editor took it
        std::string bytes, error;
        TRecoveryCopy copy;
        // Failing to read the file and failing to understand it are handled alike.
        if (!ReadWholeFile(claimed, kCopyLimit, bytes, error) || !ReadRecoveryCopy(bytes, copy)) {
            const std::string aside = store.SetAside(claimed);
            port.MessageBox("A recovery copy cannot be read: " + ToAnsi(PathToQString(found)) +
                                ". It is set aside as " + ToAnsi(PathToQString(aside)) + ".",
                            kRecoverCaption, TMsgIcon::Warning, TMsgButtons::Ok);
            continue;
        }
        // A table never saved has no file name, so the question uses its database name.
        const std::string name = ToAnsi(PathToQString(
            copy.Doc.FileName().empty() ? copy.Doc.DatabaseName() : copy.Doc.FileName()));
        const TMsgResult answer = port.MessageBox(
            "Velmo-PC was not closed properly. Restore the unsaved changes to " + name + " from " +
                TimeText(copy.Saved) + "?",
            kRecoverCaption, TMsgIcon::Question, TMsgButtons::YesNo, TMsgResult::Yes);
        if (answer == TMsgResult::Yes) {
            doc.Table = std::move(copy.Doc.Table);
            doc.SetDatabaseName(copy.Doc.DatabaseName());
            doc.SetDatabaseDate(copy.Doc.DatabaseDate());
            doc.SetFileName(copy.Doc.FileName());
            doc.OnDisk = std::move(copy.Doc.OnDisk);
            hooks.SetTableOpen(true);
            doc.SetModified(true);
            // The claimed file stays on disk, so a crash before the next copy is written loses
            // nothing. Copies not yet looked at wait for a later start.
            return claimed;
        }
        std::string kept = store.KeepAsDatabase(claimed, copy);
        // If the database file cannot be written, the copy itself is set aside, and the message
        // names that file instead.
        if (kept.empty())
            kept = store.SetAside(claimed);
        port.MessageBox("The unsaved changes to " + name + " are kept in " +
                            ToAnsi(PathToQString(kept)) + ".",
                        kRecoverCaption, TMsgIcon::None, TMsgButtons::Ok);
    }
    return std::string();
}
