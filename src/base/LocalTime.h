#pragma once

#include <QDateTime>

#include <ctime>
#include <optional>

// Local time without re-reading the zone: the C library reads the zone file again on every mktime() and
// on Qt's local-time conversions (a stat of /etc/localtime each); these read it once per process and then
// see a change of the system's zone only when something else reads it again (Qt does), or at the next start.

// The local-time fields of a calendar time.
std::optional<std::tm> localFields(std::time_t calendar);

// The calendar time of local wall-clock fields (tm_isdst ignored) when the zone shows exactly these fields
// at some moment; none for a time the zone skips (a daylight-saving gap) or out of range.
std::optional<std::time_t> calendarOfLocalFields(const std::tm& fields);

// The local wall-clock time now, to the millisecond, as its fields: a QDateTime in Qt's UTC spec, so that
// using it consults no zone again. For texts and file names, never for arithmetic across zones.
QDateTime localWallClockNow();
// The local wall-clock time of a moment, the same way.
QDateTime localWallClockOf(const QDateTime& moment);
