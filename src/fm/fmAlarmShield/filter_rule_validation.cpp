/*
 * Checks the conditions of a rule before it is used, and drops repeated entries from its list
 * conditions. CheckShieldConValid walks the conditions and picks a check by key: tables of
 * EntryForm describe the conditions made of single values or pairs, and separate functions handle
 * time conditions, priority and extended info. The first wrong condition is traced and ends the
 * check. Since the rule is edited in place, a refused rule may already have lost repeats from
 * earlier conditions.
 */
#include <algorithm>
#include <array>
#include <set>
#include <span>

#include "fm/filter_rule_engine.h"
#include "platform/alarm/rule_text.h"
#include "platform/alarm/time_condition.h"
#include "platform/alarm/validity.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

constexpr int32_t kMaxDelay = 3600;
// The bound holds on both sides, zero included, and fits an int32_t with either sign.
constexpr int32_t kMaxPriority = 1'000'000'000;

// The validity test is a template argument, so that each use is a plain function that fits
// ValueTest and can stand in the constexpr tables below.
template <bool (*IsValid)(int32_t)>
bool isNumber(std::string_view text) {
  const auto number = parseNumber(text);
  return number && IsValid(*number);
}

// Stricter than isNumber, as the text must also pass isAllDigitNumStr before it is parsed.
template <bool (*IsValid)(int32_t)>
bool isDigits(std::string_view text) {
  return isAllDigitNumStr(text) && isNumber<IsValid>(text);
}

// Both ends are allowed: for the delay, 0 and 3600 pass and 3601 does not.
template <int32_t Lowest, int32_t Highest>
bool isBetween(std::string_view text) {
  const auto number = parseNumber(text);
  return number && *number >= Lowest && *number <= Highest;
}

bool isTimeCond(std::string_view text) {
  tagTimeCond parsed;
  return isStr2TimeCond(text, parsed);
}

// An entry of a condition is one value, or a pair of them.
struct EntryForm {
  using ValueTest = bool (*)(std::string_view);

  std::string_view key;
  const char* name;  // In the trace of a wrong value. That of a wrong count has "PARAM_" before it.
  ValueTest first;
  // Left null for entries of one value; width and accepts both go by this.
  ValueTest second = nullptr;

  size_t width() const { return second ? 2 : 1; }

  // Reads width() values from entry on, so the caller must have checked the count first.
  bool accepts(StringList::const_iterator entry) const {
    return first(*entry) && (!second || second(*std::next(entry)));
  }
};

using Valid = CAlmValidCheck;

// These conditions hold any number of entries.
constexpr auto kListForms = std::to_array<EntryForm>({
    {RuleKey::Fdn, "FDN", Valid::isFDNValid},
    {RuleKey::NEType, "NEType", isNumber<Valid::isNETypeValid>},
    {RuleKey::Info, "INFO", isNumber<Valid::isNETypeValid>, isNumber<Valid::isAlmIDValid>},
    {RuleKey::Level, "LEVEL", isNumber<Valid::isAlmLevelValid>},
    {RuleKey::Type, "TYPE", isNumber<Valid::isAlmTypeValid>},
});

// These hold exactly one.
constexpr EntryForm kCategoryForm{RuleKey::Category, "CATEGORY", isNumber<Valid::isCategoryValid>};
// Each start or end time is a pair, a date followed by a time. Both use one name in the trace, so
// the trace does not tell which of them was wrong.
constexpr auto kOtherForms = std::to_array<EntryForm>({
    {RuleKey::TimeMode, "TIMEMODE", isNumber<Valid::isTimeModeValid>},
    {RuleKey::StartTime, "STARTENDTIME", isDigits<Valid::isDateValid>,
     isDigits<Valid::isTimeValid>},
    {RuleKey::EndTime, "STARTENDTIME", isDigits<Valid::isDateValid>, isDigits<Valid::isTimeValid>},
    {RuleKey::DelayTime, "DELAYTIME", isBetween<0, kMaxDelay>},
    {RuleKey::Active, "ACTIVE", isBetween<0, 1>},
});

// The pointer leads into one of the constant tables and stays valid. Null means that the key has
// no form in this table, not that the key is wrong.
const EntryForm* findForm(std::span<const EntryForm> forms, std::string_view key) {
  const auto found = std::ranges::find(forms, key, &EntryForm::key);
  return found == forms.end() ? nullptr : &*found;
}

// Traces why a rule is invalid, and gives false.
template <class... Args>
bool refuse(TraceLevel level, TraceFormat<sizeof...(Args)> reason, const Args&... args) {
  trace(level, reason, args...);
  return false;
}

bool refuseCount(const char* name) {
  return refuse(TraceLevel::Info,
                "CAlmFiltRuleMgrBase::CheckShieldConValid,PARAM_%s is invalidate.", name);
}

bool refuseValue(const char* name) {
  return refuse(TraceLevel::Info, "CAlmFiltRuleMgrBase::CheckShieldConValid,%s is invalidate.",
                name);
}

// The count is tested first, because accepts reads the second value of a pair unchecked.
bool checkOneEntry(const EntryForm& form, const StringList& values) {
  if (values.size() != form.width()) return refuseCount(form.name);
  return form.accepts(values.begin()) || refuseValue(form.name);
}

// Info values {"1", "100", "2", "200", "1", "100"} become {"1", "100", "2", "200"}: the first of
// equal pairs stays where it was. {"1", "100", "2"} is refused for its count, before any value is
// looked at.
bool checkEntriesAndDropRepeats(const EntryForm& form, StringList& values) {
  if (values.size() % form.width() != 0) return refuseCount(form.name);
  std::set<StringList> seen;
  for (auto entry = values.begin(); entry != values.end();) {
    if (!form.accepts(entry)) return refuseValue(form.name);
    // Taken before the erase, which ends the life of entry; next itself has to stay valid through
    // it. The count check above keeps this step from passing the end.
    const auto next = std::next(entry, static_cast<ptrdiff_t>(form.width()));
    if (!seen.emplace(entry, next).second) values.erase(entry, next);
    entry = next;
  }
  return true;
}

bool checkTimeCond(const StringList& values) {
  return (values.size() == 1 && isTimeCond(values.front())) ||
         refuse(TraceLevel::Error,
                "CAlmFiltRuleMgrBase::CheckShieldConValid,PARAM_TIMECOND is invalidate.");
}

bool checkPriority(const StringList& values) {
  if (values.size() != 1) {
    return refuse(TraceLevel::Error,
                  "CAlmFiltRuleMgrBase::CheckShieldConValid,the size of PARAM_PRIORITY is "
                  "invalidate.Size:%ld",
                  values.size());
  }
  return isBetween<-kMaxPriority, kMaxPriority>(values.front()) ||
         refuse(TraceLevel::Error,
                "CAlmFiltRuleMgrBase::CheckShieldConValid,PARAM_PRIORITY is invalidate.value:%s",
                values.front());
}

// The first value says whether the filters after it are to match or not, so at least two values
// are needed.
bool checkExtendInfo(const StringList& values) {
  if (values.size() < 2) return refuseCount("EXTENDINFO");
  if (values.front() != kLike && values.front() != kUnlike) {
    return refuse(
        TraceLevel::Info,
        "CAlmFiltRuleMgrBase::CheckShieldConValid,EXTENDINFO is invalidate.first filter is %s",
        values.front());
  }
  return std::ranges::count(values, "") == 0 ||
         refuse(TraceLevel::Info,
                "CAlmFiltRuleMgrBase::CheckShieldConValid,EXTENDINFO have empty filter.");
}

}  // namespace

// Gives false for a rule without conditions, and for a condition without values whatever its key.
// The empty test comes first, so the later checks can rely on at least one value.
bool CAlmFiltRuleMgrBase::CheckShieldConValid(QzFMAlarmShieldAttr& rule) {
  for (auto condition = rule.Params.begin(); condition != rule.Params.end(); ++condition) {
    auto& [key, values] = *condition;
    if (values.empty()) {
      return refuse(TraceLevel::Info,
                    "CAlmFiltRuleMgrBase::CheckShieldConValid,QzFMAlarmShieldAttr is NULL.");
    }
    if (!isRuleKeyValid(key)) return refuseValue("condition key");
    if (const EntryForm* form = findForm(kListForms, key)) {
      if (!checkEntriesAndDropRepeats(*form, values)) return false;
    } else if (key == kCategoryForm.key) {
      if (!checkOneEntry(kCategoryForm, values)) return false;
    } else if (!CheckOtherShieldConValid(condition)) {
      return refuse(
          TraceLevel::Info,
          "CAlmFiltRuleMgrBase::CheckShieldConValid>>CheckOtherShieldConValid is invalidate.");
    }
  }
  return !rule.Params.empty();
}

// A key without a form here or a check of its own is accepted with any values. CheckShieldConValid
// has by then tested that the key itself is valid.
bool CAlmFiltRuleMgrBase::CheckOtherShieldConValid(FilterParamList::const_iterator condition) {
  const auto& [key, values] = *condition;
  if (key == RuleKey::TimeCond) return checkTimeCond(values);
  if (key == RuleKey::Priority) return checkPriority(values);
  if (key == RuleKey::ExtendInfo) return checkExtendInfo(values);
  const EntryForm* form = findForm(kOtherForms, key);
  return !form || checkOneEntry(*form, values);
}

// A rule without the Active condition counts as 0, the same as one that states 0.
int32_t CAlmFiltRuleMgrBase::IsCondActive(const QzFMAlarmShieldAttr& rule) {
  const FilterParam* active = findCondition(rule.Params, RuleKey::Active);
  return active ? leadingNumber(StrList2String(active->Values)) : 0;
}

}  // namespace Zovoru
