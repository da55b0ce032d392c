// The conditions of a filter rule as text, in which they are stored and announced:
//
//   LEVEL=1,2|EXTENDINFO=LIKE,fan&cma- left|
//
// Values are escaped by EncodeString; keys are not. None of these functions holds state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/alarm/filter_param.h"
#include "platform/alarm/name_value.h"
#include "platform/base/export.h"

namespace Zovoru {

// False for a key that would read back as another, or as further conditions.
inline bool isRuleKeyValid(std::string_view key) {
  return key.find_first_of("|=") == std::string_view::npos;
}

// The values, escaped and joined by commas.
ZOVORU_PLATFORM_API std::string StrList2String(const StringList& values);

// One condition with its closing "|". A rule's text is these, one after the other.
ZOVORU_PLATFORM_API std::string writeRuleItem(const FilterParam& condition);

// The conditions of a text, such as the value of a rule's notice or the text in its row. Each has
// at least one value. Pieces without a "=" are passed over.
ZOVORU_PLATFORM_API FilterParamList readRuleText(std::string_view text);

// What stands before and after the first "=", if there is one.
ZOVORU_PLATFORM_API std::optional<FMNameValue_t> getNameValue(std::string_view text);

}  // namespace Zovoru
