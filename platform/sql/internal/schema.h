#pragma once

#include "platform/sql/connection.h"

namespace Zovoru {

// Creates what the database lacks of schema.sql, all of it or nothing. Throws SAException.
void createSchema(SAConnection& db);

}  // namespace Zovoru
