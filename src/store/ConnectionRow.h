#pragma once

#include "base/Result.h"

#include <functional>

class ConfigDatabase;
class CTAVROLIN_CONNECTS;

// One TAVROLIN_CONNECTS row by id, under the database's lock for the whole read or read-modify-write;
// the database is opened when it is closed. A missing row is no failure: work and change never see it.

Status ReadConnectionRow(ConfigDatabase& db, int id, const std::function<void(CTAVROLIN_CONNECTS&)>& work);

// Edit, change, update; a failed update leaves the row as it was and gives the driver's text.
Status EditConnectionRow(ConfigDatabase& db, int id, const std::function<void(CTAVROLIN_CONNECTS&)>& change);
