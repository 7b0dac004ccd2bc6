#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/CellTable.h"

// A local date and time as the wall clock shows it, in milliseconds since
// 1970-01-01 00:00 local time (no time zone: the file format counts on the
// local clock, too).
struct TDateTime {
    std::int64_t Ms = 0;
    friend bool operator==(const TDateTime&, const TDateTime&) = default;
};

// The current local date and time. Tests may replace the clock.
TDateTime NowLocal();
using TClockFn = TDateTime (*)();
void SetClockForTesting(TClockFn clock); // nullptr restores the real clock

struct TBrokenDownTime {
    int Year, Month, Day, Hour, Minute, Second, Millisecond;
};
TBrokenDownTime BreakDown(TDateTime t);
TDateTime MakeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond = 0);

// What a database file on disk was when the table was read from it or last
// written to it, so that a save can tell whether another program changed it
// since. An empty Path: no file is known.
struct TFileStamp {
    std::string Path;
    std::int64_t Size = 0;
    std::int64_t ModifiedTime = 0; // modification time, as the file system counts it
    std::uint64_t Hash = 0;        // of the whole contents
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The dates in the header of the database file the table was opened from,
// as they were then: saving the table changes them in the file, not here.
// Install compares them with the handheld's last backup. Not known for a
// table made new or imported.
struct THeaderDates {
    bool Known = false;
    std::uint32_t Created = 0, Modified = 0, BackedUp = 0; // as the header counts them
    friend bool operator==(const THeaderDates&, const THeaderDates&) = default;
};

// The table document: the table and the four values kept beside it. The
// program has one; tests make as many as they like. The table and the values
// announce every change to the observers (document/TableObserver.h).
class TDocument {
public:
    TDocument() = default;
    // A copy has the table and the values, not the observers; assigning
    // keeps the observers and announces what changed.
    TDocument(const TDocument& other);
    TDocument& operator=(const TDocument& other);
    ~TDocument() = default;

    TCellTable Table;
    TFileStamp OnDisk; // the file FileName names, as last read or written
    THeaderDates Opened;

    void AddObserver(TDocumentObserver* observer);
    void RemoveObserver(TDocumentObserver* observer);

    const std::string& DatabaseName() const { return DatabaseName_; } // code page 1252 bytes
    void SetDatabaseName(std::string name);
    TDateTime DatabaseDate() const { return DatabaseDate_; }
    void SetDatabaseDate(TDateTime date);
    const std::string& FileName() const { return FileName_; } // in the platform's own encoding
    void SetFileName(std::string name);
    bool Modified() const { return Modified_; }
    void SetModified(bool modified);
    // A view of a file that is only looked at: nothing in it may change,
    // and it is never written back to its own file.
    bool ReadOnly() const { return ReadOnly_; }
    void SetReadOnly(bool readOnly);

private:
    std::string DatabaseName_;
    TDateTime DatabaseDate_;
    std::string FileName_;
    bool Modified_ = false;
    bool ReadOnly_ = false;
    std::vector<TDocumentObserver*> Observers_;
};
