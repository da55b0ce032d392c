/*
 * Pairs a name with its value as plain texts, equal when both match exactly.
 */
#pragma once

#include <list>
#include <string>

namespace Zovoru {

struct FMNameValue_t {
  std::string Name{};
  std::string Value{};

  bool operator==(const FMNameValue_t&) const = default;
};

using NameValueList = std::list<FMNameValue_t>;

}  // namespace Zovoru
