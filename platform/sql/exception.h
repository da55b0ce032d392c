#pragma once

#include <stdexcept>

#include "platform/base/export.h"

namespace Zovoru {

// Whatever goes wrong in the SQL layer. Its text never holds a password.
class ZOVORU_PLATFORM_API SAException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The answer to a commit was lost with the connection, so the database may have committed or not.
class ZOVORU_PLATFORM_API CommitOutcomeUnknown : public SAException {
 public:
  using SAException::SAException;
};

}  // namespace Zovoru
