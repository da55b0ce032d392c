// One condition of a filter rule. It is a plain value.
#pragma once

#include <algorithm>
#include <list>
#include <string>
#include <string_view>

#include "platform/base/text.h"

namespace Zovoru {

struct FilterParam {
  std::string Name{};  // One of RuleKey.
  StringList Values{};

  bool operator==(const FilterParam&) const = default;
};

// A key may stand more than once.
using FilterParamList = std::list<FilterParam>;

// The first condition with that key, or null.
inline const FilterParam* findCondition(const FilterParamList& conditions, std::string_view key) {
  const auto found = std::ranges::find(conditions, key, &FilterParam::Name);
  return found == conditions.end() ? nullptr : &*found;
}

}  // namespace Zovoru
