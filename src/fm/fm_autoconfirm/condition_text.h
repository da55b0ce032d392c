// The text in which a rule's conditions are stored, such as "SEVERITY|LEVEL|1,2;NE|FDN|.1.2;".
// These functions hold no state.
//
// Reading tidies up: it trims spaces, drops empty pieces and puts names and kinds into upper case.
// Whatever has been read is written and read again without change.
#pragma once

#include <algorithm>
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

// Whether the bytes survive the database and a client's wide text unchanged.
inline bool isStorableText(std::string_view text) {
  return text.find('\0') == std::string_view::npos && isValidUtf8(text);
}

// False when the text would say something else, or give other bytes back: when a separator stands
// anywhere, when the kind is blank, which puts the name into its place, or when a value is empty or
// has spaces at its ends, which reading drops. The reader trims names and kinds and puts them into
// upper case, and gives a blank name the kind: they mean all the same, since the kind alone says
// what is tested.
inline bool isStorableCondition(const FieldCond_t& condition) {
  const auto isBlank = [](const std::string& part) {
    return part.find_first_not_of(' ') == std::string::npos;
  };
  const auto isTidyValue = [](const std::string& value) {
    return !value.empty() && value.front() != ' ' && value.back() != ' ';
  };
  const std::string values = List2String(condition.Values, "");
  const std::string all = condition.FieldName + condition.Kind + values;
  return !isBlank(condition.Kind) && std::ranges::all_of(condition.Values, isTidyValue) &&
         all.find_first_of(";|,") == std::string::npos && isStorableText(all);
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
