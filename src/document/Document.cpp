#include "document/Document.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>

namespace {
TClockFn TestClock = nullptr;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
} // namespace

TDateTime MakeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond) {
    std::int64_t days = DaysFromCivil(year, month, day);
    std::int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
    return TDateTime{secs * 1000 + millisecond};
}

TBrokenDownTime BreakDown(TDateTime t) {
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
    // Civil date from days (inverse of DaysFromCivil).
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    TBrokenDownTime b{};
    b.Year = static_cast<int>(y + (m <= 2));
    b.Month = static_cast<int>(m);
    b.Day = static_cast<int>(d);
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
      FileName_(other.FileName_), Modified_(other.Modified_) {
    OnDisk = other.OnDisk;
}

TDocument& TDocument::operator=(const TDocument& other) {
    if (this == &other)
        return *this;
    Table = other.Table;
    SetDatabaseName(other.DatabaseName_);
    SetDatabaseDate(other.DatabaseDate_);
    SetFileName(other.FileName_);
    SetModified(other.Modified_);
    OnDisk = other.OnDisk;
    return *this;
}

void TDocument::AddObserver(TDocumentObserver* observer) {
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
    for (TDocumentObserver* o : Observers_)
        o->ModifiedChanged(!modified);
}
