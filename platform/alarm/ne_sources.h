// How a filter rule names the NEs that it covers. The rule managers and the shield check of the
// synchronisation read a rule's NE sources through these alone, so that a rule covers the same NEs
// for both, in what they hold, announce and apply.
#pragma once

#include <algorithm>
#include <string_view>

#include "platform/alarm/fdn.h"
#include "platform/alarm/filter_param.h"
#include "platform/alarm/rule_keys.h"

namespace Zovoru {

inline bool holdsFdns(const FilterParam& condition) {
  return condition.Name == RuleKey::NE || condition.Name == RuleKey::Fdn;
}

inline bool isNESource(const FilterParam& condition) {
  return holdsFdns(condition) || condition.Name == RuleKey::NEType;
}

// For a condition of NE sources: kAllObjectsFdn or kAllNETypes.
inline std::string_view allNEsMarker(const FilterParam& condition) {
  return holdsFdns(condition) ? kAllObjectsFdn : std::string_view(kAllNETypes);
}

// Only the first value counts: the marker of all NEs anywhere else names no NE.
inline bool coversAllNEs(const FilterParam& condition) {
  if (!isNESource(condition) || condition.Values.empty()) return false;
  return condition.Values.front() == allNEsMarker(condition);
}

// Whether one of the rule's NE sources covers all NEs.
inline bool coversAllNEs(const FilterParamList& conditions) {
  return std::ranges::any_of(conditions,
                             [](const FilterParam& condition) { return coversAllNEs(condition); });
}

// Whether the value of a condition of NE sources names an NE or an object, rather than all NEs or
// none.
inline bool namesSource(const FilterParam& condition, std::string_view value) {
  return value != allNEsMarker(condition);
}

}  // namespace Zovoru
