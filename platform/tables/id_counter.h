// Counters that live in the database, so that no number is given out twice, also after a restart.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sql/connection.h"

namespace Zovoru {

// Takes `count` consecutive numbers, the first ever being 1, and returns the first of them. A
// transaction that rolls back gives them back. Throws SAException.
int32_t takeIds(SAConnection& db, const std::string& counter, size_t count);

// The same, all of them above `inUse`. A database that was restored from a backup, or a standby
// that missed the last writes, brings its counter back behind numbers that are still in use; the
// counter then moves past them.
int32_t takeIdsAbove(SAConnection& db, const std::string& counter, size_t count, int64_t inUse);

}  // namespace Zovoru
