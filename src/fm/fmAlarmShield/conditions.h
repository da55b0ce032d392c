// Small questions about one condition of a filter rule.
#pragma once

#include <string_view>
#include <vector>

#include "fm/filter_rule.h"
#include "platform/alarm/ne_sources.h"

namespace Zovoru {

// As a row of the NE source table holds it.
inline std::string neSourceText(const std::string& key, const std::string& value) {
  return key + '=' + value;
}

// Points into the values of a RuleKey::Info.
struct AlarmPair {
  std::string_view neType;
  std::string_view alarmId;
};

// An odd value at the end is left out.
inline std::vector<AlarmPair> alarmPairsOf(const StringList& values) {
  std::vector<AlarmPair> pairs(values.size() / 2);
  auto value = values.begin();
  for (AlarmPair& pair : pairs) {
    pair.neType = *value++;
    pair.alarmId = *value++;
  }
  return pairs;
}

}  // namespace Zovoru
