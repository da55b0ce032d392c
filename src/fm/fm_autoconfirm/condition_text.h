// The text in which a rule's conditions are stored, such as "SEVERITY|LEVEL|1,2;NE|FDN|.1.2;".
// These functions hold no state.
//
// Reading tidies up: it trims spaces, drops empty pieces and puts names and kinds into upper case.
// Whatever has been read is written and read again without change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/alarm/expression.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace detail {

inline std::vector<std::string> trimmedPieces(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  for (const std::string& piece : ZeltUtils::split(text, separator)) {
    const size_t first = piece.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    pieces.push_back(piece.substr(first, piece.find_last_not_of(' ') + 1 - first));
  }
  return pieces;
}

inline FieldCond_t parseCondition(std::string_view text) {
  const std::vector<std::string> parts = trimmedPieces(text, '|');
  if (parts.size() != 2 && parts.size() != 3) {
    traceError("QzFMAutoAckAlarm::parseString2AckCond: lstRst.size() = %d", parts.size());
    return {};
  }
  const std::vector<std::string> values = trimmedPieces(parts.back(), ',');
  return {.FieldName = makeUpper(parts.front()),
          .Kind = makeUpper(parts[parts.size() - 2]),
          .Values = {values.begin(), values.end()}};
}

}  // namespace detail

// False when the text would say something else: when a separator stands inside a name, kind or
// value, or when all values are blank, which reads as no values and so fits every alarm.
inline bool isStorableCondition(const FieldCond_t& condition) {
  const std::string values = List2String(condition.Values, "");
  if (!condition.Values.empty() && values.find_first_not_of(' ') == std::string::npos) return false;
  return (condition.FieldName + condition.Kind + values).find_first_of(";|,") == std::string::npos;
}

inline std::string ackCondToString(const FieldCondList& conditions) {
  std::string text;
  for (const FieldCond_t& condition : conditions) {
    // Without the lone comma, the reader would take the kind for the values.
    const std::string values = condition.Values.empty() ? "," : List2String(condition.Values, ",");
    text += condition.FieldName + '|' + condition.Kind + '|' + values + ';';
  }
  return text;
}

// A malformed piece becomes a condition without a kind, which keeps the rule from compiling.
// Dropping it would widen the rule.
inline FieldCondList parseString2AckCond(std::string_view text) {
  FieldCondList conditions;
  for (const std::string& piece : detail::trimmedPieces(text, ';')) {
    conditions.push_back(detail::parseCondition(piece));
  }
  return conditions;
}

}  // namespace Zovoru
