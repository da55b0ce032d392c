#pragma once

#include <stdexcept>

#include "platform/base/export.h"

namespace Zovoru {

// Whatever goes wrong in the SQL layer. Its text never holds a password.
class ZOVORU_PLATFORM_API SAException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Zovoru
