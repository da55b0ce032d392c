// Gives each input to every reader of outside text. None may crash, and what is written reads back.
//
// An input serves twice: as a text to read, and as a table of things to write, with a row on each
// line and tabs between its key and its values.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "fm/redefine_forms.h"
#include "platform/alarm/rule_text.h"
#include "platform/alarm/time_condition.h"
#include "platform/base/clock.h"
#include "platform/host/forward_processes.h"
#include "platform/host/internal/shield_rule.h"
#include "platform/host/timers.h"
#include "src/fm/fm_autoconfirm/condition_text.h"

// An expression of type void, so that a void function can return it and leave early. A comma
// outside parentheses would split the property into two macro arguments.
#define REQUIRE(property) ((property) ? void() : fail(#property, __LINE__))

namespace Zovoru {
namespace {

using Table = FilterParamList;

// Aborting is what makes the fuzzer report the input and keep it.
[[noreturn]] void fail(const char* property, int line) {
  std::fprintf(stderr, "%s:%d: does not hold: %s\n", __FILE__, line, property);
  std::abort();
}

// Rules with times take the same paths on any day.
struct FixedClock : Clock {
  std::chrono::milliseconds now() const override { return std::chrono::seconds(1'700'000'000); }
  ZoneOffset zoneAt(int32_t /*utcSeconds*/) const override { return {}; }
};

// "a\tb\tc" becomes the key "a" with the values "b" and "c", and a line without a tab becomes a
// key without values. Repeated keys stay separate rows, which each check treats in its own way.
Table tableOf(std::string_view text) {
  Table table;
  for (const std::string& line : ZeltUtils::split(text, '\n')) {
    const StringList cells = ZeltUtils::split(line, '\t');
    if (!cells.empty()) table.push_back({cells.front(), {std::next(cells.begin()), cells.end()}});
  }
  return table;
}

// One fixed alarm for the rules to be tried on. Whether it matches is ignored, since those calls
// only have to return.
AlmRecord_t someAlarm() {
  return {.NE = {".1"}, .FDN = ".1.2", .AlarmInfo = {1, 2}, .ExtendInfo = "fan"};
}

void checkEscapes(std::string_view text) {
  const std::string encoded = EncodeString(text);
  // These three characters separate items in the stored texts, so an encoded value must not
  // contain them.
  REQUIRE(encoded.find_first_of("|,;") == std::string::npos);
  REQUIRE(DecodeString(encoded) == text);
  REQUIRE(DecodeString(text).size() <= text.size());

  // Half the byte count makes the cut likely to fall inside the text. It must not split an escape,
  // or the decoded piece would no longer be a beginning of the original.
  const size_t characters = text.size() / 2;
  const std::string cut = StringResize(encoded, characters);
  REQUIRE(StringToWstring(cut).size() <= characters);
  REQUIRE(text.starts_with(DecodeString(cut)));
  // Cutting valid text must keep it valid; for text that was invalid already, either outcome
  // passes.
  REQUIRE(isValidUtf8(cut) || !isValidUtf8(text));
}

void checkCharactersAndNumbers(std::string_view text) {
  const std::string repaired = WstringToString(StringToWstring(text));
  REQUIRE(isValidUtf8(repaired));
  // The round trip must change invalid text and nothing else, so equality and validity have to
  // agree in both directions.
  REQUIRE((repaired == text) == isValidUtf8(text));

  const int32_t number = leadingNumber(text);
  // parseNumber may refuse the text, and then value_or makes this hold. When it accepts, both
  // readers must find the same number.
  REQUIRE(parseNumber(text).value_or(number) == number);
  REQUIRE(parseNumber(LongToString(number)) == number);
}

// Joins the items with nothing between them, so each item has to bring its own ending.
std::string ruleTextOf(const FilterParamList& conditions) {
  std::string text;
  for (const FilterParam& condition : conditions) text += writeRuleItem(condition);
  return text;
}

bool isWritable(const FilterParam& row) { return isRuleKeyValid(row.Name) && !row.Values.empty(); }

// Goes both ways: what is read from any text survives writing, and what is written from the table
// survives reading. The first compares rules and not texts, since the input need not be in the
// form that the writer produces.
void checkRuleText(std::string_view text, Table rule) {
  const FilterParamList read = readRuleText(text);
  REQUIRE(std::ranges::all_of(read, isWritable));
  REQUIRE(readRuleText(ruleTextOf(read)) == read);
  ShieldRule(read).hides(someAlarm());

  rule.remove_if(std::not_fn(isWritable));
  const std::string written = ruleTextOf(rule);
  REQUIRE(readRuleText(written) == rule);
}

// Storing tidies a condition up, and may leave it without a kind, but it never widens the rule.
void checkStoredCondition(const FieldCond_t& condition) {
  const FieldCondList read = parseString2AckCond(ackCondToString({condition}));
  REQUIRE(read.size() == 1);
  if (read.front().Kind.empty()) return;
  // Joins the values and drops spaces, so {"a ", "b"} and {"ab"} count as equal. Tidying may move
  // such boundaries but must not lose or add other characters.
  const auto withoutSpaces = [](const StringList& values) {
    return replaceString(List2String(values, ""), " ", "");
  };
  // The joined texts cannot show this: {" "} and {} both give an empty one, yet a condition that
  // had values must not come back without them.
  REQUIRE(read.front().Values.empty() == condition.Values.empty());
  REQUIRE(read.front().Values.size() <= condition.Values.size());
  REQUIRE(withoutSpaces(read.front().Values) == withoutSpaces(condition.Values));
}

void checkConditionText(std::string_view text, const Table& table) {
  const FieldCondList read = parseString2AckCond(text);
  REQUIRE(parseString2AckCond(ackCondToString(read)) == read);
  // Conditions that do not compile give no expression, which is an accepted outcome.
  if (const auto expression = AlarmExpFactory::createCommonExp(read)) {
    expression->matches(someAlarm());
  }

  for (const auto& [key, values] : table) {
    // A key that getNameValue does not know serves as the kind itself, with an empty field name,
    // so arbitrary kinds are stored too.
    const FMNameValue_t names = getNameValue(key).value_or(FMNameValue_t{"", key});
    const FieldCond_t condition{.FieldName = names.Name, .Kind = names.Value, .Values = values};
    if (isStorableCondition(condition)) checkStoredCondition(condition);
  }
}

// Hours are not wrapped: 3661 gives "01:01:01", and 86400 gives "24:00:00".
std::string clockText(int32_t second) {
  return fmt::format("{:02}:{:02}:{:02}", second / 3600, second / 60 % 60, second % 60);
}

// Days are written from 1 but held from bit 0. Bits 0 and 1 with the range 3600 to 7200 give
// "1,2;01:00:00-02:00:00".
std::string timeCondText(const tagTimeCond& condition) {
  StringList days;
  for (int day = 1; day <= 7; ++day) {
    if (condition.Weekdays[day - 1]) days.push_back(LongToString(day));
  }
  StringList ranges;
  for (const auto [start, end] : condition.Ranges) {
    ranges.push_back(clockText(start) + '-' + clockText(end));
  }
  return List2String(days, ",") + ';' + List2String(ranges, ",");
}

void checkTimeCond(std::string_view text) {
  tagTimeCond read;
  // A refused text must leave every weekday set and no ranges, not a half-read condition.
  if (!isStr2TimeCond(text, read)) return REQUIRE(read.Weekdays.all() && read.Ranges.empty());

  tagTimeCond again;
  REQUIRE(isStr2TimeCond(timeCondText(read), again));
  REQUIRE(again.Weekdays == read.Weekdays && timeCondText(again) == timeCondText(read));

  constexpr int64_t kFirstMonday = 4;  // In days since 1970.
  for (int day = 0; day < 7; ++day) {
    for (const DailyRange range : read.Ranges) {
      // The start of a range belongs to it, so the weekday alone decides. For day 2 and a start of
      // 3600 this is 6 * 86400 + 3600 = 522000.
      const int64_t start = (kFirstMonday + day) * kSecondsPerDay + range.Start;
      REQUIRE(IsMeetTimeCond(read, start) == read.Weekdays[day]);
    }
  }
}

void checkStartTime(std::string_view text) {
  const int32_t second = TimeFormatStringToLong(text);
  // A refused text must read as 0, which is also what midnight gives, so the validity check has to
  // tell them apart.
  REQUIRE(checkAutoTaskTimeValid(text) ? second >= 0 && second < kSecondsPerDay : second == 0);
  // Cutting to five characters drops the seconds, so this holds for whole minutes only: 5400 gives
  // "01:30", which reads as 5400 again.
  REQUIRE(TimeFormatStringToLong(clockText(second).substr(0, 5)) == second);
}

void checkTaskParameters(std::string_view text, Table table) {
  const QzFMAutoTaskMgr tasks;
  // The entry makes a failed parse visible: it must neither clear the parameters nor add to them.
  const TaskParameters before{{"kept", {}}};
  TaskParameters read = before;
  REQUIRE(tasks.parseTaskParam(text, read) == Result::Ok || read == before);

  // A lone empty value is written like no value at all.
  table.remove_if([](const FilterParam& row) {
    return row.Name.empty() || !isRuleKeyValid(row.Name) || row.Values == StringList{""};
  });
  TaskParameters written;
  for (const auto& [name, values] : table) {
    // Rows with the same name are merged in order, and a name without values still gets an entry,
    // as the parser is expected to do.
    std::ranges::copy(values, std::back_inserter(written[name]));
  }
  // `read` still holds the earlier result, so this also checks that success replaces the old
  // parameters.
  REQUIRE(tasks.parseTaskParam(ruleTextOf(table), read) == Result::Ok);
  REQUIRE(read == written);
}

void checkForwardProcesses(std::string_view text) {
  const std::list<SProcInfo> read = parseForwardProcInfo(text);
  std::string written;
  for (const SProcInfo& process : read) {
    written += fmt::format("{};", fmt::join(process.Values, ","));
  }
  REQUIRE(parseForwardProcInfo(written) == read);
}

// Gives a rule in the map form that RedefineAttrC2I reads, leaving out parameters without values.
std::map<std::string, StringList> exported(const CAlarmRedefineAttr& rule,
                                           const std::string& description) {
  QzFMAlarmShieldAttr common;
  RedefineAttr2CommonRule(rule, description, common);
  std::map<std::string, StringList> params;
  for (auto& [key, values] : common.Params) {
    if (!values.empty()) params[key] = std::move(values);
  }
  return params;
}

// The table changes a complete import, since chance would hardly ever spell all the keys.
void checkImport(const Table& table) {
  auto params = exported({}, "");
  // Rows overwrite the exported values, so the last of several with the same key counts.
  for (const auto& [key, values] : table) params[key] = values;

  CAlarmRedefineAttr rule;
  std::string description;
  if (RedefineAttrC2I(params, description, rule) != Result::Ok) {
    // A refused import must leave both outputs untouched, not partly filled.
    return REQUIRE(rule == CAlarmRedefineAttr{} && description.empty());
  }
  CAlarmRedefineAttr again;
  std::string sameDescription;
  REQUIRE(RedefineAttrC2I(exported(rule, description), sameDescription, again) == Result::Ok);
  REQUIRE(again == rule && sameDescription == description);
}

void checkAll(std::string_view text) {
  // Split once for all checks. Those that remove rows take the table by value, so the others still
  // see it whole.
  const Table table = tableOf(text);
  checkEscapes(text);
  checkCharactersAndNumbers(text);
  checkRuleText(text, table);
  checkConditionText(text, table);
  checkTaskParameters(text, table);
  checkImport(table);

  // One stray byte makes these refuse a whole text, so each row gives them another chance.
  for (const FilterParam& row : table) {
    checkTimeCond(row.Name);
    checkStartTime(row.Name);
    checkForwardProcesses(row.Name);
  }
}

}  // namespace
}  // namespace Zovoru

// Runs once before the first input, so the fixed clock is in place before any time is read.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  Zovoru::setTraceLevel(Zovoru::TraceLevel::Off);
  Zovoru::setServerClock(std::make_shared<Zovoru::FixedClock>());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The data has no terminating zero and may contain zeros, so its length must go along.
  Zovoru::checkAll({reinterpret_cast<const char*>(data), size});
  return 0;
}
