#include "pdb/DatabaseFile.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "files/AnsiText.h"
#include "files/AtomicFile.h"
#include "files/InputFile.h"
#include "files/OutputFile.h"
#include "files/PathNames.h"
#include "pdb/DatabaseLayout.h"
#include "pdb/DatabaseRescue.h"
#include "pdb/FileStamp.h"

namespace {
const char* const kOpenErrorText =
    "There was an error opening the file. This may caused by an invalid filename or path, or the "
    "file may be in use by another application.";
const char* const kSaveErrorText = "There was an error in saving the file. This may be caused by "
                                   "an invalid filename or a full or write protected disk.";

// A file up to this size is read in one go; a bigger one (which no table
// fills) piece by piece.
constexpr std::uint64_t kWholeFileLimit = 64 * 1024 * 1024;

const char* FailureText(TReadFailure failure) {
    switch (failure) {
    case TReadFailure::RecordPtr:
        return "Error: Record Ptr";
    case TReadFailure::FieldNames:
        return "Error: Get Field names";
    case TReadFailure::GetRecord:
        return "Error: Get Record";
    case TReadFailure::GetFilteredRecord:
        return "Error: Get Filtered Record";
    case TReadFailure::FieldWidth:
        return "Error: Get Field width";
    case TReadFailure::Count:
        return "Error: Number of Records or Fields";
    case TReadFailure::ReadRecordLine:
        return "Error: Read Record Line";
    case TReadFailure::None:
        break;
    }
    return "";
}

// The buffer a file is read into whole. A large one is mapped in huge pages
// where the system offers them: a fresh process meets far fewer page faults
// in a 20 MB file.
struct TUnmap {
    std::size_t Size = 0;
    void operator()(unsigned char* p) const {
#ifdef __linux__
        if (Size)
            ::munmap(p, Size);
        else
#endif
            delete[] p;
    }
};
using TWholeBuffer = std::unique_ptr<unsigned char[], TUnmap>;

TWholeBuffer WholeBuffer(std::size_t size) {
#ifdef __linux__
    constexpr std::size_t kHugeFrom = 4u << 20;
    if (size >= kHugeFrom) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            ::madvise(p, size, MADV_HUGEPAGE);
            return TWholeBuffer(static_cast<unsigned char*>(p), TUnmap{size});
        }
    }
#endif
    return TWholeBuffer(new unsigned char[size], TUnmap{});
}

class TFileByteSource : public TByteSource {
public:
    explicit TFileByteSource(TInputFile& file) : File_(file), Size_(file.Size()) {}
    std::uint64_t Size() const override { return Whole_ ? WholeSize_ : Size_; }

    bool Read(std::uint64_t off, std::size_t n, TByteSpan& out) override {
        if (HeldWhole())
            return ReadFromWhole(off, n, out);
        if (off >= Size_) {
            out = {nullptr, 0};
            return true;
        }
        Piece_.resize(n);
        const long long got = File_.ReadAt(off, reinterpret_cast<char*>(Piece_.data()), n);
        if (got < 0)
            return false;
        out = {Piece_.data(), static_cast<std::size_t>(got)};
        return true;
    }

    std::string ErrorText() const { return File_.ErrorText(); }
    // Once held whole in memory, no later read can fail.
    bool HeldWhole() const { return Size_ <= kWholeFileLimit; }
    // The bytes held, once the first read has taken them.
    const unsigned char* WholeData() const { return Whole_.get(); }
    std::size_t WholeSize() const { return WholeSize_; }

private:
    bool ReadFromWhole(std::uint64_t off, std::size_t n, TByteSpan& out) {
        if (!Whole_) {
            Whole_ = WholeBuffer(static_cast<std::size_t>(Size_) + 1);
            std::size_t have = 0;
            // In pieces: one read of many megabytes into fresh pages holds up
            // the other threads' mappings (the window's, as it starts) until
            // it ends.
            constexpr std::size_t kPiece = 1u << 20;
            while (have < Size_) {
                const long long got =
                    File_.ReadAt(have, reinterpret_cast<char*>(Whole_.get()) + have,
                                 std::min<std::size_t>(kPiece, Size_ - have));
                if (got < 0) {
                    Whole_.reset();
                    return false;
                }
                if (got == 0)
                    break; // the file shrank meanwhile
                have += static_cast<std::size_t>(got);
            }
            WholeSize_ = have;
        }
        TMemoryByteSource(Whole_.get(), WholeSize_).Read(off, n, out);
        return true;
    }

    TInputFile& File_;
    std::uint64_t Size_;
    TWholeBuffer Whole_;
    std::size_t WholeSize_ = 0;
    std::vector<unsigned char> Piece_;
};

void ShowSaveError(TUserPort& port) {
    port.MessageBox(kSaveErrorText, "Save Error", TMsgIcon::Error, TMsgButtons::Ok);
}

// True when path is the file the table came from or was saved to, another
// program changed it since, and the user does not want it replaced.
bool KeepOutsideChange(const TDocument& doc, TUserPort& port, const std::string& path) {
    if (!IsStampedFile(doc.OnDisk, path) || !ChangedSinceStamp(doc.OnDisk))
        return false;
    const std::string text = ToAnsi(PathToQString(path)) +
                             " was changed by another program since it was opened. Replace it "
                             "with this table?";
    const std::string other = port.CanShowChanges() ? "Show Changes" : "";
    for (;;) {
        const TMsgResult answer = port.ChoiceBox(text, "", "Velmo-PC", TMsgIcon::Warning,
                                                 TMsgButtons::YesNo, TMsgResult::No, other);
        if (answer != TMsgResult::Other)
            return answer != TMsgResult::Yes;
        ShowChangesWithFile(port, doc.Table, "this table", path, false);
    }
}

// A port that shows nothing and keeps the first text it was to show.
class TQuietPort : public TUserPort {
public:
    std::string First;
    TMsgResult MessageBox(const std::string& text, const std::string&, TMsgIcon, TMsgButtons,
                          TMsgResult defaultButton) override {
        if (First.empty())
            First = text;
        return defaultButton;
    }
    void SetBusy(bool) override {}
    std::optional<TFileDialogAnswer> OpenFileDialog(const TFileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<TFileDialogAnswer> SaveFileDialog(const TFileDialogRequest&) override {
        return std::nullopt;
    }
};

bool IsRescuable(TReadFailure failure) {
    return failure == TReadFailure::RecordPtr || failure == TReadFailure::GetRecord ||
           failure == TReadFailure::GetFilteredRecord || failure == TReadFailure::FieldWidth;
}

// Why a file was refused, as the message box shows it.
struct TRefusal {
    std::string Text;
    const char* Caption = "Information";
    TReadFailure Failure = TReadFailure::None;
};

// Opens a database file to be read. Unless only read, opened for writing
// too: a file that another program holds, or that no one may write to, is
// refused. Standard input is read whole, anything else that is no regular
// file refused with what it is.
bool OpenToRead(TInputFile& file, TUserPort& port, const std::string& path, bool readsOnly) {
    TInputFile::TOptions options;
    options.Writable = !readsOnly;
    options.RegularOnly = path != kStandardStream;
    options.StreamLimit = kWholeFileLimit;
    if (file.Open(path, options))
        return true;
    const std::string text = file.WhatItIs().empty() ? std::string(kOpenErrorText)
                                                     : ToAnsi(PathToQString(path)) + " is " +
                                                           file.WhatItIs() + ", not a file.";
    port.MessageBox(text, "Error", TMsgIcon::Error, TMsgButtons::Ok);
    return false;
}

std::optional<TRefusal> ReadHead(TFileByteSource& src, TDatabaseInfo& info) {
    TByteSpan head;
    if (!src.Read(0, kHeaderSize, head))
        return TRefusal{src.ErrorText(), "Error"};
    if (head.Size < kHeaderSize || !IsVelmoHeader(info = DecodeHeader(head.Data)))
        return TRefusal{"It's not a Velmo database!"};
    return std::nullopt;
}

// The record list; the widths a file does not give are the remembered ones,
// and what it gives is remembered.
std::optional<TRefusal> ScanList(TFileByteSource& src, const TDatabaseInfo& info,
                                 TOpenMemory& memory, TRecordScan& scan) {
    scan.StoredWidths = memory.StoredWidths;
    const TReadFailure failure = ScanRecordList(src, info, scan);
    memory.StoredWidths = scan.StoredWidths;
    if (failure != TReadFailure::None)
        return TRefusal{FailureText(failure), "Information", failure};
    return std::nullopt;
}

// A regular file read through windows that move over it, for the read
// ahead: a fresh process spends more on the fresh pages of a buffer of the
// whole file than on reading it, and a buffer of huge pages may wait on the
// system to make room for them. A file that turns out shorter than it was
// counts as a failed read.
class TWindowByteSource : public TByteSource {
public:
    explicit TWindowByteSource(TInputFile& file) : File_(file), Size_(file.Size()) {}
    std::uint64_t Size() const override { return Size_; }

    bool Read(std::uint64_t off, std::size_t n, TByteSpan& out) override {
        if (off >= Size_) {
            out = {nullptr, 0};
            return true;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, Size_ - off));
        // Two windows: the scan goes back and forth between the record list
        // and the records it names. The first is the one used last; a miss
        // refills the other, so the one used last stays.
        if (!Windows_[0].Holds(off, want)) {
            if (!Windows_[1].Holds(off, want) && !Fill(Windows_[1], off, std::max(kWindow, want)))
                return false;
            std::swap(Windows_[0], Windows_[1]);
        }
        const TWindow& w = Windows_[0];
        out = {w.Bytes.data() + (off - w.Base), want};
        return true;
    }

private:
    static constexpr std::size_t kWindow = 1u << 20;
    struct TWindow {
        std::vector<unsigned char> Bytes;
        std::uint64_t Base = 0;
        std::size_t Have = 0;
        bool Holds(std::uint64_t off, std::size_t n) const {
            return off >= Base && off + n <= Base + Have;
        }
    };

    // The window at off, n bytes long or to the end.
    bool Fill(TWindow& w, std::uint64_t off, std::size_t n) {
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, Size_ - off));
        w.Have = 0;
        if (w.Bytes.size() < n)
            w.Bytes.resize(n);
        std::size_t have = 0;
        while (have < n) {
            const long long got =
                File_.ReadAt(off + have, reinterpret_cast<char*>(w.Bytes.data()) + have, n - have);
            if (got <= 0)
                return false;
            have += static_cast<std::size_t>(got);
        }
        w.Base = off;
        w.Have = n;
        return true;
    }

    TInputFile& File_;
    std::uint64_t Size_;
    TWindow Windows_[2];
};

// ContentHash of the file at path, read piece by piece, while it is the
// file of identity, unchanged.
std::optional<std::uint64_t> HashOfFile(const std::string& path, const TFileIdentity& identity) {
    TInputFile file;
    TInputFile::TOptions options;
    options.RegularOnly = true;
    if (!file.Open(path, options) || file.Identity() != identity)
        return std::nullopt;
    const std::size_t size = static_cast<std::size_t>(file.Size());
    TContentHasher hasher(size);
    std::vector<char> piece(std::min<std::size_t>(size, 1u << 20));
    for (std::size_t at = 0; at < size;) {
        const long long got = file.ReadAt(at, piece.data(), std::min(piece.size(), size - at));
        if (got <= 0)
            return std::nullopt;
        hasher.Add(piece.data(), static_cast<std::size_t>(got));
        at += static_cast<std::size_t>(got);
    }
    if (file.Identity() != identity)
        return std::nullopt;
    return hasher.Value();
}

// A database file read ahead of its opening, on a thread of its own: all
// that OpenDatabase reads of a file that it takes without a word.
struct TReadAhead {
    TFileIdentity Identity;
    TDatabaseInfo Info;
    TRecordScan Scan; // over no remembered widths
    TCellTable Table;
    std::size_t Size = 0;
    std::uint64_t Hash = 0;
};

// Grows this thread's heap at once by about what bytes of cells will take,
// not by 128 KiB at a time: each growth is a call to the system that holds
// up the other threads' mappings (the window's, as it starts). A block too
// big for the heap gets a mapping of its own, and freeing it tells the
// allocator that blocks that big belong in the heap; the next one grows it,
// and stays in it, free, for the cells.
void ReserveHeap(std::size_t bytes) {
    // Within the most a thread's heap holds.
    bytes = std::min<std::size_t>(bytes, 48u << 20);
    for (int i = 0; i < 2; ++i) {
        void* volatile block = std::malloc(bytes);
        std::free(block);
    }
}

std::optional<TReadAhead> ReadAhead(const std::string& path) {
    TInputFile file;
    TInputFile::TOptions options;
    options.RegularOnly = true;
    if (!file.Open(path, options) || file.Size() > kWholeFileLimit)
        return std::nullopt;
    TWindowByteSource src(file);
    TReadAhead ahead;
    ahead.Identity = file.Identity();
    if (!ahead.Identity.Known)
        return std::nullopt;
    // The stamp's hash meanwhile, of the file read again beside.
    std::future<std::optional<std::uint64_t>> hash =
        std::async(std::launch::async, HashOfFile, path, ahead.Identity);
    TByteSpan head;
    if (!src.Read(0, kHeaderSize, head) || head.Size < kHeaderSize ||
        !IsVelmoHeader(ahead.Info = DecodeHeader(head.Data)))
        return std::nullopt;
    if (ScanRecordList(src, ahead.Info, ahead.Scan) != TReadFailure::None)
        return std::nullopt;
    // The texts and a little more, and a string and a row for every cell.
    const std::size_t cells = ahead.Scan.TextOffsets.size() * (ahead.Scan.FieldCount + 1);
    ReserveHeap(static_cast<std::size_t>(file.Size()) * 5 / 4 + cells * 32);
    if (FillTable(src, ahead.Scan, ahead.Table) != TReadFailure::None)
        return std::nullopt;
    ahead.Size = static_cast<std::size_t>(file.Size());
    const std::optional<std::uint64_t> value = hash.get();
    // A file changed while it was read is read again when it is opened.
    if (!value || file.Identity() != ahead.Identity)
        return std::nullopt;
    ahead.Hash = *value;
    return ahead;
}

std::mutex ReadAheadLock;
std::future<std::optional<TReadAhead>> ReadAheadResult;
std::atomic<int> ReadAheadsTakenCount{0};

// What was read ahead, waited for; empty when nothing was. Whatever the
// next open reads, nothing read ahead is kept beyond it.
std::optional<TReadAhead> TakeReadAhead() {
    std::future<std::optional<TReadAhead>> result;
    {
        const std::lock_guard<std::mutex> lock(ReadAheadLock);
        result = std::move(ReadAheadResult);
    }
    if (!result.valid())
        return std::nullopt;
    // A read ahead that failed in any way (say, with no thread to spare for
    // the hash) leaves the open to read the file itself.
    try {
        return result.get();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

int ReadAheadsTaken() {
    return ReadAheadsTakenCount;
}

void ReadDatabaseAhead(const std::string& path) {
    const std::lock_guard<std::mutex> lock(ReadAheadLock);
    if (ReadAheadResult.valid())
        return;
    // Without a thread to spare, the open reads the file itself.
    try {
        ReadAheadResult = std::async(std::launch::async, ReadAhead, path);
    } catch (const std::system_error&) {
    }
}

bool OpenDatabase(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                  bool addToRecent, TOpenAccess access, TDatabaseInfo* header) {
    std::optional<TReadAhead> ahead = TakeReadAhead();
    if (hooks.KeepUnsavedChanges())
        return false;
    std::string chosen = path;
    if (!chosen.empty() && addToRecent)
        hooks.AddRecentFile(chosen);
    if (chosen.empty()) {
        TFileDialogRequest request;
        request.Title = "Open Velmo database";
        request.Filter = "Velmo database (*.pdb)|*.pdb|All Files (*.*)|*.*";
        request.FilterIndex = hooks.OpenMemory().FilterIndex;
        request.DefaultExt = "pdb";
        request.FileName = "";
        request.InitialDir = FolderOf(doc.FileName());
        if (request.InitialDir.empty())
            request.InitialDir = hooks.OpenMemory().Folder;
        request.FileMustExist = true;
        const auto answer = port.OpenFileDialog(request);
        if (!answer)
            return false;
        hooks.OpenMemory().FilterIndex = answer->FilterIndex;
        hooks.AddRecentFile(answer->Path);
        chosen = answer->Path;
    }
    hooks.OpenMemory().Folder = FolderOf(chosen);

    bool readOnly = access == TOpenAccess::ReadOnly;
    if (!readOnly && hooks.OffersReadOnlyView() && CannotBeWritten(chosen)) {
        port.MessageBox(kOpenErrorText, "Error", TMsgIcon::Error, TMsgButtons::Ok);
        const std::string shown = ToAnsi(PathToQString(chosen));
        if (port.PathMessageBox(shown + " is read-only. Open it read-only to look at it, print or "
                                        "export it, or to save it under another name?",
                                shown, "Confirm", TMsgIcon::Question, TMsgButtons::YesNo,
                                TMsgResult::Yes) != TMsgResult::Yes)
            return false;
        readOnly = true;
    }
    TInputFile file;
    if (!OpenToRead(file, port, chosen, readOnly || hooks.ReadsOnly()))
        return false;
    // Taken only while the file is the one read ahead (by any name), as it
    // was, and the widths it was read over are still those remembered.
    if (ahead && (ahead->Identity != file.Identity() ||
                  hooks.OpenMemory().StoredWidths != decltype(TRecordScan::StoredWidths){}))
        ahead.reset();
    // A refused file leaves the document as it was: the table still open
    // must keep its own name, date and changes, or a later Save would write
    // it over the file that failed.
    const std::string oldFileName = doc.FileName();
    const std::string oldName = doc.DatabaseName();
    const TDateTime oldDate = doc.DatabaseDate();
    const bool oldModified = doc.Modified();
    TFileByteSource src(file);
    // A file read in pieces is stamped before it is read: a change made
    // meanwhile counts as one made since. One held whole is stamped with the
    // bytes read, hashed while the table is filled.
    TFileStamp stamp = src.HeldWhole() ? TFileStamp{} : StampOfFile(chosen);
    doc.SetFileName(ReplaceExtension(chosen, ".pdb"));
    // A table read ahead is not waited for: no busy pointer (whose first
    // showing loads the cursor theme, most of a millisecond at start-up).
    std::optional<TBusyPointer> busy;
    if (!ahead)
        busy.emplace(port);
    // A damaged database may be rescued from the box: true when it was.
    auto refuse = [&](const std::string& text, const char* caption,
                      TReadFailure failure = TReadFailure::None) {
        busy.reset();
        file.Close();
        doc.SetFileName(oldFileName);
        doc.SetDatabaseName(oldName);
        doc.SetDatabaseDate(oldDate);
        doc.SetModified(oldModified);
        if (!IsRescuable(failure) || !hooks.OffersRescue()) {
            port.MessageBox(text, caption, TMsgIcon::Error, TMsgButtons::Ok);
            return false;
        }
        return port.ChoiceBox(text, "", caption, TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok,
                              "Rescue...") == TMsgResult::Other &&
               RescueIntoDocument(doc, port, hooks, chosen);
    };

    TDatabaseInfo info;
    std::future<std::uint64_t> hash;
    if (ahead) {
        ++ReadAheadsTakenCount;
        info = ahead->Info;
        doc.SetDatabaseName(HeaderName(info));
        doc.SetDatabaseDate(HeaderCountToDate(info.ModificationDate));
        doc.SetModified(false);
        hooks.OpenMemory().StoredWidths = ahead->Scan.StoredWidths;
        doc.Table = std::move(ahead->Table);
    } else {
        if (const auto refusal = ReadHead(src, info))
            return refuse(refusal->Text, refusal->Caption);
        if (src.HeldWhole())
            hash = ContentHashMeanwhile(reinterpret_cast<const char*>(src.WholeData()),
                                        src.WholeSize());
        doc.SetDatabaseName(HeaderName(info));
        doc.SetDatabaseDate(HeaderCountToDate(info.ModificationDate));
        doc.SetModified(false);

        TRecordScan scan;
        if (const auto refusal = ScanList(src, info, hooks.OpenMemory(), scan))
            return refuse(refusal->Text, refusal->Caption, refusal->Failure);
        // Filling cannot fail on a file held whole, so the table is filled in
        // place (reusing its storage); a file read in pieces may still fail, so
        // its table is built apart and replaces the old one only when complete.
        TReadFailure failure;
        if (src.HeldWhole()) {
            failure = FillTable(src, scan, doc.Table);
        } else {
            TCellTable fresh;
            failure = FillTable(src, scan, fresh);
            if (failure == TReadFailure::None)
                doc.Table = std::move(fresh);
        }
        if (failure != TReadFailure::None)
            return refuse(FailureText(failure), "Information", failure);
    }

    file.Close();
    if (ahead)
        stamp = StampOfFileHolding(chosen, static_cast<std::int64_t>(ahead->Size), ahead->Hash);
    else if (hash.valid())
        stamp = StampOfFileHolding(chosen, static_cast<std::int64_t>(src.WholeSize()), hash.get());
    busy.reset();
    doc.Table.SetCurrent(1, 1);
    hooks.SetTableOpen(true);
    doc.SetModified(false);
    doc.SetReadOnly(readOnly);
    doc.OnDisk = std::move(stamp);
    doc.Opened = {true, info.CreationDate, info.ModificationDate, info.LastBackupDate};
    if (header)
        *header = info;
    return true;
}

bool ReadDatabaseQuietly(const std::string& path, TDocument& doc, std::string& why) {
    TQuietPort port;
    // A table read on the side replaces none the user has.
    TNoWindowHooks hooks(/*readsOnly=*/true);
    if (OpenDatabase(doc, port, hooks, path, false, TOpenAccess::ReadOnly))
        return true;
    why = port.First;
    return false;
}

bool RescueIntoDocument(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                        const std::string& path) {
    const std::string shown = ToAnsi(PathToQString(path));
    TRescue rescue;
    std::string error;
    if (!RescueDatabaseFile(path, rescue, error)) {
        port.PathMessageBox(shown + " cannot be read: " + ToAnsi(PathToQString(error)) + ".", shown,
                            "Rescue", TMsgIcon::Error, TMsgButtons::Ok);
        return false;
    }
    const std::string report =
        shown + ": " + RescueReport(rescue, "the rest is in the new table") + ".";
    if (!rescue.Anything()) {
        port.PathMessageBox(report, shown, "Rescue", TMsgIcon::Error, TMsgButtons::Ok);
        return false;
    }
    // A new table: Save asks where, so the damaged file stays as it is.
    doc.Table = std::move(rescue.Doc.Table);
    doc.SetDatabaseName(rescue.Doc.DatabaseName());
    doc.SetDatabaseDate(rescue.Doc.DatabaseDate());
    doc.SetFileName(std::string());
    doc.OnDisk = TFileStamp();
    hooks.SetTableOpen(true);
    doc.SetModified(true);
    port.PathMessageBox(report, shown, "Rescue", TMsgIcon::Warning, TMsgButtons::Ok);
    return true;
}

void ShowChangesWithFile(TUserPort& port, const TCellTable& table, const std::string& tableName,
                         const std::string& path, bool fileFirst) {
    const std::string shown = ToAnsi(PathToQString(path));
    TDocument disk;
    std::string why;
    if (!ReadDatabaseQuietly(path, disk, why)) {
        port.PathMessageBox(shown + " cannot be read: " + why, shown, "Velmo-PC", TMsgIcon::Warning,
                            TMsgButtons::Ok);
        return;
    }
    if (fileFirst)
        port.ShowChanges(disk.Table, shown, table, tableName);
    else
        port.ShowChanges(table, tableName, disk.Table, shown);
}

bool ReadDatabaseSummary(TUserPort& port, TMainHooks& hooks, const std::string& path,
                         TDatabaseSummary& summary) {
    TInputFile file;
    if (!OpenToRead(file, port, path, hooks.ReadsOnly()))
        return false;
    std::optional<TBusyPointer> busy(std::in_place, port);
    TFileByteSource src(file);
    auto refuse = [&](const std::string& text, const char* caption) {
        busy.reset();
        file.Close();
        port.MessageBox(text, caption, TMsgIcon::Error, TMsgButtons::Ok);
        return false;
    };
    TDatabaseInfo info;
    if (const auto refusal = ReadHead(src, info))
        return refuse(refusal->Text, refusal->Caption);
    TRecordScan scan;
    if (const auto refusal = ScanList(src, info, hooks.OpenMemory(), scan))
        return refuse(refusal->Text, refusal->Caption);
    if (const TReadFailure failure = CheckRecords(src, scan); failure != TReadFailure::None)
        return refuse(FailureText(failure), "Information");
    file.Close();
    busy.reset();
    summary.DatabaseName = HeaderName(info);
    summary.DatabaseDate = HeaderCountToDate(info.ModificationDate);
    summary.RecordCount = static_cast<int>(scan.TextOffsets.size());
    summary.FieldNames = std::move(scan.Names);
    summary.ColumnWidths.clear();
    for (int j = 0; j < scan.FieldCount; ++j)
        summary.ColumnWidths.push_back(StoredWidthToPixels(scan.StoredWidths[j]));
    return true;
}

bool SaveDatabase(TDocument& doc, TUserPort& port, const std::string& target) {
    const bool pathForm = target.size() >= 2 || target == kStandardStream;
    std::string path;
    if (pathForm) {
        path = target;
    } else if (target != "?" && !doc.FileName().empty()) {
        path = ReplaceExtension(doc.FileName(), ".pdb");
    } else {
        TFileDialogRequest request;
        request.Title = "Save Velmo database";
        request.Filter = "Velmo database (*.pdb)|*.pdb";
        request.DefaultExt = "pdb";
        request.InitialDir = FolderOf(doc.FileName());
        request.FileName = doc.FileName().empty() ? "" : ReplaceExtension(doc.FileName(), ".pdb");
        request.OverwritePrompt = true;
        const auto answer = port.SaveFileDialog(request);
        if (!answer)
            return false;
        path = ReplaceExtension(answer->Path, ".pdb");
    }

    // A view is never written over the file it shows.
    if (doc.ReadOnly() && !doc.OnDisk.Path.empty() &&
        (path == doc.OnDisk.Path || SameFile(path, doc.OnDisk.Path))) {
        const std::string shown = ToAnsi(PathToQString(path));
        port.PathMessageBox(shown + " is open read-only. Save the table under another name.", shown,
                            "Save Error", TMsgIcon::Error, TMsgButtons::Ok);
        return false;
    }
    if (!pathForm && KeepOutsideChange(doc, port, path))
        return false;

    // A table beyond the layout's limits would give a file that cannot be
    // read back.
    if (!TableFitsLayout(doc.Table)) {
        ShowSaveError(port);
        return false;
    }

    std::optional<TBusyPointer> busy(std::in_place, port);
    auto fail = [&]() {
        busy.reset();
        ShowSaveError(port);
        return false;
    };
    TAtomicFile out(path);
    // The previous file becomes the one backup (".pd_"), while it stays
    // under its own name too until the new file replaces it.
    if (!pathForm)
        out.KeepBackup(".pd_");
    bool said = false;
    if (!OpenOutputFile(out, port, path, said)) {
        busy.reset();
        return said ? false : fail();
    }
    if (!pathForm)
        doc.SetFileName(path);
    const TDateTime now = NowLocal();
    doc.SetDatabaseDate(now);
    // The whole file in memory, written in one piece; its stamp's hash is
    // taken from these bytes while the disk takes them, not read back.
    const std::string bytes =
        BuildDatabaseFile(doc.Table, doc.DatabaseName(), DateToHeaderCount(now));
    std::future<std::uint64_t> hash;
    if (!pathForm)
        hash = ContentHashMeanwhile(bytes.data(), bytes.size());
    if (!out.Write(bytes.data(), bytes.size()) || !out.Finish() || !out.Replace())
        return fail();
    if (!pathForm) {
        doc.OnDisk = StampOfFileHolding(path, static_cast<std::int64_t>(bytes.size()), hash.get());
        doc.SetReadOnly(false); // a table of its own file now
    }
    busy.reset();
    doc.SetModified(false);
    SayLostBackup(out, port, path);
    return true;
}
