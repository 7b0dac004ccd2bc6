#pragma once

#include <cstdint>
#include <string>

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

// The table document: the table and the four values kept beside it. The
// program has one; tests make as many as they like.
struct TDocument {
    TCellTable Table;
    std::string DatabaseName; // code page 1252 bytes
    TDateTime DatabaseDate;
    std::string FileName; // a path in the platform's own encoding
    bool Modified = false;
    TFileStamp OnDisk; // the file FileName names, as last read or written
};
