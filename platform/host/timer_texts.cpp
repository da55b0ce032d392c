// Reading start times and task parameters.
#include <optional>

#include "platform/alarm/rule_text.h"
#include "platform/base/result.h"
#include "platform/base/text.h"
#include "platform/host/timers.h"

namespace Zovoru {
namespace {

// One or two digits that spell a number below the limit.
std::optional<int32_t> clockField(std::string_view text, int32_t limit) {
  // The length is tested first, so "7" and "07" can pass while "007" is refused.
  if (text.size() > 2 || !isAllDigitNumStr(text)) return std::nullopt;
  const std::optional<int32_t> number = parseNumber(text);
  // An empty optional compares as less than any number, so a failed parse returns the empty number
  // itself.
  return number < limit ? number : std::nullopt;
}

std::optional<int32_t> secondsAfterMidnight(std::string_view timeOfDay) {
  const size_t colon = timeOfDay.find(':');
  if (colon == timeOfDay.npos) return std::nullopt;
  const std::optional<int32_t> hours = clockField(timeOfDay.substr(0, colon), 24);
  // A second colon stays in this part: "12:30:00" leaves "30:00", which is too long and fails.
  const std::optional<int32_t> minutes = clockField(timeOfDay.substr(colon + 1), 60);
  if (!hours || !minutes) return std::nullopt;
  // "23:59" gives (23 * 60 + 59) * 60 = 86340, the largest result.
  return (*hours * 60 + *minutes) * 60;
}

}  // namespace

bool checkAutoTaskTimeValid(std::string_view timeOfDay) {
  return secondsAfterMidnight(timeOfDay).has_value();
}

int32_t TimeFormatStringToLong(std::string_view timeOfDay) {
  // Midnight gives 0 too, so only checkAutoTaskTimeValid tells "0:00" from a bad text.
  return secondsAfterMidnight(timeOfDay).value_or(0);
}

int32_t QzFMAutoTaskMgr::GetTimeParam(std::string_view timeOfDay, TimerParam& parameters) const {
  const std::optional<int32_t> seconds = secondsAfterMidnight(timeOfDay);
  if (!seconds) return Result::Fail;
  parameters.StartTime = *seconds;
  return Result::Ok;
}

int32_t QzFMAutoTaskMgr::parseTaskParam(std::string_view text, TaskParameters& parameters) const {
  TaskParameters read;
  for (const std::string& piece : ZeltUtils::split(text, '|')) {
    if (piece.empty()) continue;
    const auto condition = getNameValue(piece);
    if (!condition || condition->Name.empty()) return Result::Fail;
    // A name given twice gathers its values in one list: "A=1|A=2" gives A the values 1 and 2.
    StringList& values = read[condition->Name];
    for (const std::string& value : ZeltUtils::split(condition->Value, ',')) {
      // Decoding comes after both splits, so a separator that it brings out stays inside its
      // value.
      values.push_back(DecodeString(value));
    }
  }
  parameters = std::move(read);
  return Result::Ok;
}

}  // namespace Zovoru
