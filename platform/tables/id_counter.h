// Counters that live in the database, so that no number is given out twice, also after a restart.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sql/connection.h"

namespace Zovoru {

// Takes `count` consecutive numbers, the first ever being 1, and returns the first of them. A
// transaction that rolls back gives them back. Throws SAException.
int32_t takeIds(SAConnection& db, const std::string& counter, size_t count);

}  // namespace Zovoru
