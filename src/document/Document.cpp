/*
 * Keeps the values that accompany the table and tells the observers when one of them changes, and
 * converts between calendar fields and a millisecond count of local time. A setter stores the new
 * value before it calls the observers, handing them the old one, and stays silent when nothing
 * changes. The observers are called straight from the list, so none may be added or removed during
 * such a call.
 */
#include "document/Document.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>

namespace {
TClockFn TestClock = nullptr;

// Days since 1970-01-01 of a civil date (proleptic Gregorian); a month
// outside 1..12 counts on into the next or previous years.
std::int64_t DaysFromCivil(int y, int m, int d) {
    using namespace std::chrono;
    // Brings the month into 1..12 and carries the years. Month 13 of 2023 becomes month 1 of 2024;
    // month 0 of 2023 becomes month 12 of 2022.
    y += (m > 0 ? m - 1 : m - 12) / 12;
    m = ((m - 1) % 12 + 12) % 12 + 1;
    const sys_days first = year{y} / month{static_cast<unsigned>(m)} / day{1};
    // The day is added as a plain count, so day 0 is the last day of the month before.
    return first.time_since_epoch().count() + (d - 1);
}
} // namespace

TDateTime MakeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond) {
    std::int64_t days = DaysFromCivil(year, month, day);
    std::int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
    return TDateTime{secs * 1000 + millisecond};
}

TBrokenDownTime BreakDown(TDateTime t) {
    // Division rounds towards zero, so times before 1970 need a borrow. Ms = -1 gives ms 999 and
    // secs -1, then sod 86399 and days -1: 1969-12-31 23:59:59.999.
    std::int64_t ms = t.Ms % 1000;
    std::int64_t secs = t.Ms / 1000;
    if (ms < 0) {
        ms += 1000;
        --secs;
    }
    std::int64_t days = secs / 86400;
    std::int64_t sod = secs % 86400;
    if (sod < 0) {
        sod += 86400;
        --days;
    }
    using namespace std::chrono;
    const year_month_day date{sys_days{std::chrono::days{days}}};
    TBrokenDownTime b{};
    b.Year = static_cast<int>(date.year());
    b.Month = static_cast<int>(static_cast<unsigned>(date.month()));
    b.Day = static_cast<int>(static_cast<unsigned>(date.day()));
    b.Hour = static_cast<int>(sod / 3600);
    b.Minute = static_cast<int>(sod / 60 % 60);
    b.Second = static_cast<int>(sod % 60);
    b.Millisecond = static_cast<int>(ms);
    return b;
}

TDateTime NowLocal() {
    if (TestClock)
        return TestClock();
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t tt = system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    // The two platform functions take their arguments in opposite order.
    localtime_s(&local, &tt);
#else
    localtime_r(&tt, &local);
#endif
    const int ms =
        static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return MakeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec, ms < 0 ? 0 : ms);
}

void SetClockForTesting(TClockFn clock) {
    TestClock = clock;
}

TDocument::TDocument(const TDocument& other)
    : Table(other.Table), DatabaseName_(other.DatabaseName_), DatabaseDate_(other.DatabaseDate_),
      FileName_(other.FileName_), Modified_(other.Modified_), ReadOnly_(other.ReadOnly_) {
    OnDisk = other.OnDisk;
    Opened = other.Opened;
}

TDocument& TDocument::operator=(const TDocument& other) {
    if (this == &other)
        return *this;
    // The setters announce what differs as they go, while OnDisk and Opened follow silently at the
    // end. An observer called on the way thus sees the new table beside the old file stamp.
    Table = other.Table;
    SetDatabaseName(other.DatabaseName_);
    SetDatabaseDate(other.DatabaseDate_);
    SetFileName(other.FileName_);
    SetModified(other.Modified_);
    SetReadOnly(other.ReadOnly_);
    OnDisk = other.OnDisk;
    Opened = other.Opened;
    return *this;
}

void TDocument::AddObserver(TDocumentObserver* observer) {
    // The list holds an observer once, however often it is added, so that one change is not
    // reported to it twice.
    if (std::find(Observers_.begin(), Observers_.end(), observer) == Observers_.end())
        Observers_.push_back(observer);
    Table.AddObserver(observer);
}

void TDocument::RemoveObserver(TDocumentObserver* observer) {
    std::erase(Observers_, observer);
    Table.RemoveObserver(observer);
}

void TDocument::SetDatabaseName(std::string name) {
    if (name == DatabaseName_)
        return;
    std::string old = std::exchange(DatabaseName_, std::move(name));
    for (TDocumentObserver* o : Observers_)
        o->DatabaseNameChanged(old);
}

void TDocument::SetDatabaseDate(TDateTime date) {
    if (date == DatabaseDate_)
        return;
    const TDateTime old = std::exchange(DatabaseDate_, date);
    for (TDocumentObserver* o : Observers_)
        o->DatabaseDateChanged(old);
}

void TDocument::SetFileName(std::string name) {
    if (name == FileName_)
        return;
    std::string old = std::exchange(FileName_, std::move(name));
    for (TDocumentObserver* o : Observers_)
        o->FileNameChanged(old);
}

void TDocument::SetModified(bool modified) {
    if (modified == Modified_)
        return;
    Modified_ = modified;
    // The values differ at this point, so the old one is simply the opposite.
    for (TDocumentObserver* o : Observers_)
        o->ModifiedChanged(!modified);
}

void TDocument::SetReadOnly(bool readOnly) {
    if (readOnly == ReadOnly_)
        return;
    ReadOnly_ = readOnly;
    for (TDocumentObserver* o : Observers_)
        o->ReadOnlyChanged(!readOnly);
}
