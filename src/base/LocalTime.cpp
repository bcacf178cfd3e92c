#include "base/LocalTime.h"

namespace {

bool sameWallClock(const std::tm& a, const std::tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour
           && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

} // namespace

std::optional<std::tm> localFields(std::time_t calendar)
{
    // localtime_r() need not read the zone itself; one tzset() before the first use does.
    static const bool zoneRead = (::tzset(), true);
    (void)zoneRead;
    std::tm fields{};
    if (!localtime_r(&calendar, &fields))
        return std::nullopt;
    return fields;
}

std::optional<std::time_t> calendarOfLocalFields(const std::tm& fields)
{
    std::tm wall = fields;
    const std::time_t asUtc = timegm(&wall);  // also normalises wall, like mktime() does
    if (asUtc == -1)  // an error, or the one second before 1970 that the caller's fallback also handles
        return std::nullopt;
    // The zone's offset near the wall-clock time, then at the moment it gives: two steps reach the moment
    // on either side of a transition; the check below refuses anything else.
    std::time_t guess = asUtc;
    for (int step = 0; step < 2; ++step) {
        const std::optional<std::tm> local = localFields(guess);
        if (!local)
            return std::nullopt;
        guess = asUtc - local->tm_gmtoff;
    }
    const std::optional<std::tm> shown = localFields(guess);
    if (!shown || !sameWallClock(*shown, wall))
        return std::nullopt;
    return guess;
}

namespace {

QDateTime wallClockOf(const std::tm& fields, int msec)
{
    return QDateTime(QDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday),
                     QTime(fields.tm_hour, fields.tm_min, fields.tm_sec, msec), Qt::UTC);
}

}  // namespace

QDateTime localWallClockNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::optional<std::tm> fields = localFields(now.tv_sec);
    if (!fields)
        return QDateTime::currentDateTime();
    return wallClockOf(*fields, int(now.tv_nsec / 1000000));
}

QDateTime localWallClockOf(const QDateTime& moment)
{
    if (!moment.isValid())
        return {};
    const std::optional<std::tm> fields = localFields(static_cast<std::time_t>(moment.toSecsSinceEpoch()));
    if (!fields) {
        const QDateTime local = moment.toLocalTime();
        return QDateTime(local.date(), local.time(), Qt::UTC);
    }
    return wallClockOf(*fields, moment.time().msec());
}
