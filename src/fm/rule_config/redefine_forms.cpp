#include "fm/redefine_forms.h"

#include <algorithm>
#include <array>

#include "fm/redefine_rules.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

using Rule = CAlarmRedefineAttr;

constexpr const char* kRuleIdKey = "RuleID";
constexpr const char* kDescriptionKey = "Description";

// A key with one value.
struct Field {
  const char* key;
  std::string (*write)(const Rule&);
  void (*read)(const std::string&, Rule&);
};

template <auto Member>
constexpr Field numberField(const char* key) {
  return {key, [](const Rule& rule) { return LongToString(rule.*Member); },
          [](const std::string& text, Rule& rule) {
            using Number = std::remove_reference_t<decltype(rule.*Member)>;
            rule.*Member = static_cast<Number>(leadingNumber(text));
          }};
}

template <auto Member>
constexpr Field kindField(const char* key) {
  return {
      key, [](const Rule& rule) { return LongToString(rule.m_AlarmInfo.*Member); },
      [](const std::string& text, Rule& rule) { rule.m_AlarmInfo.*Member = leadingNumber(text); }};
}

template <auto Member>
constexpr Field textField(const char* key) {
  return {key, [](const Rule& rule) { return rule.*Member; },
          [](const std::string& text, Rule& rule) { rule.*Member = text; }};
}

std::string writeTimeCond(const Rule& rule) {
  if (rule.m_TimeCondFirst.empty() && rule.m_TimeCondSecond.empty()) return "";
  return rule.m_TimeCondFirst + ';' + rule.m_TimeCondSecond;
}

void readTimeCond(const std::string& text, Rule& rule) {
  StringList parts = ZeltUtils::split(text, ';');
  parts.resize(2);
  rule.m_TimeCondFirst = parts.front();
  rule.m_TimeCondSecond = parts.back();
}

constexpr auto kFields = std::to_array<Field>({
    numberField<&Rule::m_Type>(RuleKey::Type),
    numberField<&Rule::m_Active>(RuleKey::Active),
    kindField<&AlarmInfo_t::NEType>("GroupID"),
    kindField<&AlarmInfo_t::AlarmID>("AlarmID"),
    numberField<&Rule::m_IsAllNetwork>("IsAllNetwork"),
    {RuleKey::TimeCond, writeTimeCond, readTimeCond},
    numberField<&Rule::m_OldLevel>("OldLevel"),
    numberField<&Rule::m_NewLevel>("NewLevel"),
    textField<&Rule::m_OldName>("OldName"),
    textField<&Rule::m_NewName>("NewName"),
    numberField<&Rule::m_OldType>("OldType"),
    numberField<&Rule::m_NewType>("NewType"),
    textField<&Rule::m_Remarks>("REMARKS"),
});

// The first key that has no value or is missing, or null. "NE" may have none: that is how a rule
// without NEs, a whole-network one among them, is exported.
const char* findLackingKey(const std::map<std::string, StringList>& params) {
  for (const auto& [key, values] : params) {
    if (values.empty() && key != RuleKey::NE) return key.c_str();
  }
  if (!params.contains(kDescriptionKey)) return kDescriptionKey;
  for (const Field& field : kFields) {
    if (!params.contains(field.key)) return field.key;
  }
  return nullptr;
}

}  // namespace

int32_t RedefineAttrC2I(const std::map<std::string, StringList>& params, std::string& description,
                        CAlarmRedefineAttr& rule) {
  if (params.empty()) {
    traceError("QzFMRedefineExportTaskImpl::RedefineAttrC2I mapParam is empty.");
    return Result::IncompleteImport;
  }
  if (const char* key = findLackingKey(params)) {
    traceError("QzFMRedefineExportTaskImpl::RedefineAttrC2I(%s) is empty.", key);
    return Result::IncompleteImport;
  }
  description = params.at(kDescriptionKey).front();
  rule = {.m_RuleID = kImportedRuleId};
  for (const Field& field : kFields) field.read(params.at(field.key).front(), rule);
  if (const auto nes = params.find(RuleKey::NE); nes != params.end()) {
    rule.m_NEs.insert(nes->second.begin(), nes->second.end());
  }
  return Result::Ok;
}

void RedefineAttr2CommonRule(const CAlarmRedefineAttr& rule, const std::string& description,
                             QzFMAlarmShieldAttr& common) {
  FilterParamList conditions{{kRuleIdKey, {LongToString(rule.m_RuleID)}}};
  for (const Field& field : kFields) conditions.push_back({field.key, {field.write(rule)}});
  conditions.push_back({RuleKey::NE});
  StrSet2List(rule.m_NEs, conditions.back().Values);
  conditions.push_back({kDescriptionKey, {description}});
  common = {rule.m_RuleID, std::move(conditions)};
}

bool CAlarmRedefineMgr::keepsItsTextForm(const CAlarmRedefineAttr& rule) {
  const auto holdsFieldEnd = [](const std::string& value) {
    return value.find(kFieldEnd) != std::string::npos;
  };
  if (!holdsFieldEnd(rule.m_TimeCondFirst) && !holdsFieldEnd(rule.m_TimeCondSecond) &&
      std::ranges::none_of(rule.m_NEs, holdsFieldEnd)) {
    return true;
  }
  traceError("CAlarmRedefineMgr, a value of rule %d holds \"%c\", which ends a field of its text",
             rule.m_RuleID, kFieldEnd);
  return false;
}

FMNameValue_t CAlarmRedefineMgr::transRedefineAttr2Str(const CAlarmRedefineAttr& rule) {
  std::string text;
  for (const int32_t number : std::initializer_list<int32_t>{
           rule.m_RuleID, rule.m_Active, rule.m_AlarmInfo.NEType, rule.m_AlarmInfo.AlarmID,
           rule.m_NewLevel, rule.m_OldLevel, rule.m_NewType, rule.m_OldType, rule.m_IsAllNetwork}) {
    text += LongToString(number) + kFieldEnd;
  }
  text += EncodeString(rule.m_NewName) + ' ' + kFieldEnd;
  text += rule.m_TimeCondFirst + ' ' + kFieldEnd + rule.m_TimeCondSecond + ' ' + kFieldEnd;
  if (!rule.m_IsAllNetwork) {
    for (const std::string& fdn : rule.m_NEs) text += fdn + kFieldEnd;
  }
  traceInfo("CAlarmRedefineMgr::transRedefineAttr2Str,rule:%s", text);
  return {.Name = std::move(text)};
}

}  // namespace Zovoru
