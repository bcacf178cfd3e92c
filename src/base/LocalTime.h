#pragma once

#include <ctime>
#include <optional>

// Local time without re-reading the zone: the C library reads the zone file again on every mktime() and
// on Qt's local-time conversions (a stat of /etc/localtime each); here it is read once per process, so a
// change of the system's zone applies from the next start.

// The local-time fields of a calendar time.
std::optional<std::tm> localFields(std::time_t calendar);

// The calendar time of local wall-clock fields (tm_isdst ignored) when the zone shows exactly these fields
// at some moment; none for a time the zone skips (a daylight-saving gap) or out of range.
std::optional<std::time_t> calendarOfLocalFields(const std::tm& fields);
