// The forms in which redefinition rules are imported and exported. All functions are pure.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "fm/export.h"
#include "fm/filter_rule.h"
#include "platform/alarm/redefine_attr.h"

namespace Zovoru {

// The id of an imported rule until it is added.
inline constexpr int32_t kImportedRuleId = -100;

// Reads the keys that RedefineAttr2CommonRule writes, of which only "NE" may be absent or empty and
// "RuleID" is ignored. Another key that is missing or has no value gives IncompleteImport and
// changes nothing.
[[nodiscard]] ZOVORU_FM_API int32_t RedefineAttrC2I(const std::map<std::string, StringList>& params,
                                                    std::string& description,
                                                    CAlarmRedefineAttr& rule);

ZOVORU_FM_API void RedefineAttr2CommonRule(const CAlarmRedefineAttr& rule,
                                           const std::string& description,
                                           QzFMAlarmShieldAttr& common);

inline void StrSet2List(const std::set<std::string>& strings, StringList& list) {
  list.insert(list.end(), strings.begin(), strings.end());
}

}  // namespace Zovoru
