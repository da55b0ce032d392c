/*
 * Converts filter rules to their row form and back. rowsOf sorts the conditions into activity,
 * memo, NE source rows and the remaining text; ruleOf rebuilds the conditions in a fixed order.
 * heldFormOf chains the two, so its result shows what writing changes, such as a shortened memo or
 * an added default source.
 */
#include "src/fm/fmAlarmShield/rule_rows.h"

#include <algorithm>
#include <array>

#include "fm/filter_rule_store.h"
#include "platform/alarm/rule_text.h"
#include "platform/base/trace.h"
#include "src/fm/fmAlarmShield/conditions.h"

namespace Zovoru {
namespace {

// Collects the rows by key, in the order of the array and not of the rows: NEType, NE, NEType
// gives one NE condition with one value, then one NEType condition with two. Rows with another key
// are skipped, and a key without rows adds no condition.
void appendNESources(FilterParamList& conditions, const StringList& rows) {
  std::array<FilterParam, 3> sources{{{RuleKey::NE}, {RuleKey::Fdn}, {RuleKey::NEType}}};
  for (const std::string& row : rows) {
    const FMNameValue_t named = getNameValue(row).value_or(FMNameValue_t{});
    auto* source = std::ranges::find(sources, named.Name, &FilterParam::Name);
    if (source != sources.end()) source->Values.push_back(named.Value);
  }
  traceDebug("iterParamNEFDN size:%d,iterParamFDN size:%d,iterParamNETYPE size:%d,",
             sources[0].Values.size(), sources[1].Values.size(), sources[2].Values.size());
  for (FilterParam& source : sources) {
    if (!source.Values.empty()) conditions.push_back(std::move(source));
  }
}

}  // namespace

RuleRows rowsOf(const QzFMAlarmShieldAttr& rule) {
  RuleRows rows{rule.FilterID};
  for (const FilterParam& condition : rule.Params) {
    if (condition.Name == RuleKey::Active) {
      rows.active = leadingNumber(StrList2String(condition.Values));
    } else if (condition.Name == RuleKey::Memo) {
      rows.memo = StringResize(StrList2String(condition.Values), QzFMAlarmShieldPO::kMaxMemoLength);
    } else if (!isNESource(condition)) {
      rows.text += writeRuleItem(condition);
    } else {
      for (const std::string& value : condition.Values) {
        rows.neSources.push_back(neSourceText(condition.Name, value));
      }
    }
  }
  // Also reached when a source condition is present but has no values. The rule then reads back
  // with an NEType condition that its caller did not pass.
  if (rows.neSources.empty()) rows.neSources.push_back(neSourceText(RuleKey::NEType, kAllNETypes));
  return rows;
}

bool isReadableRuleText(const std::string& text) {
  return text.empty() || !readRuleText(text).empty();
}

std::optional<QzFMAlarmShieldAttr> ruleOf(const RuleRows& rows) {
  FilterParamList conditions = readRuleText(rows.text);
  // Loaded without its conditions, a damaged rule would match far more than it should.
  if (conditions.empty() && !rows.text.empty()) return std::nullopt;
  // Each push_front goes before the last, so the memo is added first and the activity ends up in
  // front of it.
  conditions.push_front({RuleKey::Memo, {DecodeString(rows.memo)}});
  conditions.push_front({RuleKey::Active, {LongToString(rows.active)}});
  appendNESources(conditions, rows.neSources);
  return QzFMAlarmShieldAttr{rows.id, std::move(conditions)};
}

std::optional<QzFMAlarmShieldAttr> heldFormOf(const QzFMAlarmShieldAttr& rule) {
  return ruleOf(rowsOf(rule));
}

}  // namespace Zovoru
