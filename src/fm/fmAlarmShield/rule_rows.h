// A filter rule as its rows hold it, and the rule that the rows give back. A change writes a rule
// through rowsOf and holds it as ruleOf gives it back; loading reads the rows into ruleOf too, so a
// rule means the same before and after a restart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fm/filter_rule.h"

namespace Zovoru {

struct RuleRows {
  int32_t id = 0;
  int64_t active = 0;      // Without the offset of the rule's kind.
  std::string text{};      // AlarmRule: the conditions that have no column of their own.
  std::string memo{};      // Escaped, and cut to QzFMAlarmShieldPO::kMaxMemoLength.
  StringList neSources{};  // One row for each value of an NE source, in their order.
};

// A rule without an NE source covers all NE types, and is written so.
RuleRows rowsOf(const QzFMAlarmShieldAttr& rule);

// Whether the text gives back conditions, or is empty.
bool isReadableRuleText(const std::string& text);

// Its conditions are the activity, the memo, those of the text in their order, and then the NE
// sources by key. None when the text is not readable.
std::optional<QzFMAlarmShieldAttr> ruleOf(const RuleRows& rows);

// What a change holds and announces: the rule as a restart loads it. None when the rule would not
// come back.
std::optional<QzFMAlarmShieldAttr> heldFormOf(const QzFMAlarmShieldAttr& rule);

}  // namespace Zovoru
