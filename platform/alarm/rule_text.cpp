/*
 * Turns conditions into text and back. Writing escapes and joins the values of one condition;
 * reading splits the text at "|", the first "=" and the commas, and only then decodes each value.
 * That order matters: a separator that decoding brings out stays part of its value.
 */
#include "platform/alarm/rule_text.h"

#include "platform/base/trace.h"

namespace Zovoru {
namespace {

FilterParamList readEscapedConditions(std::string_view text) {
  FilterParamList conditions;
  for (const std::string& piece : ZeltUtils::split(text, '|')) {
    const auto item = getNameValue(piece);
    if (!item) continue;
    // An empty value becomes one empty text, so "MEMO=|" still yields a condition whose first
    // value can be read.
    conditions.push_back(
        {item->Name, item->Value.empty() ? StringList{""} : ZeltUtils::split(item->Value, ',')});
  }
  return conditions;
}

void DecodeStringList(StringList& values) {
  for (std::string& value : values) value = DecodeString(value);
}

}  // namespace

std::string StrList2String(const StringList& values) {
  std::string joined = List2String(values, ",", true);
  traceInfo("tools:StrList2String list.size=%d szString= %s", values.size(), joined);
  return joined;
}

std::string writeRuleItem(const FilterParam& condition) {
  return condition.Name + '=' + StrList2String(condition.Values) + '|';
}

FilterParamList readRuleText(std::string_view text) {
  FilterParamList conditions = readEscapedConditions(text);
  for (FilterParam& condition : conditions) DecodeStringList(condition.Values);
  return conditions;
}

std::optional<FMNameValue_t> getNameValue(std::string_view text) {
  // Later "=" signs belong to the value: "A=b=c" gives "A" and "b=c".
  const size_t at = text.find('=');
  if (at == std::string_view::npos) return std::nullopt;
  return FMNameValue_t{std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}

}  // namespace Zovoru
