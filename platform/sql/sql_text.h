// A piece of SQL together with the values that it binds. Pieces are joined with +, so a condition
// can be built far from the statement that uses it, and can stand in it twice:
//
//   SACommand select(db, "select ID from t where " + SACondition("name = ?", {name}) + " and " +
//                            isAnyOf("ID", ids));
#pragma once

#include <concepts>
#include <cstdint>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/export.h"

namespace Zovoru {

// The value of a {clob} column: any bytes. A plain string must be UTF-8 without NUL.
struct Clob {
  std::string bytes;
};

// The value of a "?" that follows "in" or "not in", in place of a parenthesised list. It binds as
// one value however long it is, and the planner looks its numbers up as keys.
struct NumberList {
  std::vector<int32_t> numbers;
};

// std::monostate is a parameter that has no value yet.
using SqlValue = std::variant<std::monostate, int64_t, std::string, Clob, NumberList>;

class ZOVORU_PLATFORM_API SqlText {
 public:
  SqlText() = default;
  SqlText(const char* text) : m_text(text) {}
  // Each "?" of the text takes one of the values, in order.
  SqlText(std::string text, std::vector<SqlValue> values = {})
      : m_text(std::move(text)), m_values(std::move(values)) {}

  const std::string& text() const { return m_text; }
  const std::vector<SqlValue>& values() const { return m_values; }
  bool empty() const { return m_text.empty(); }

  SqlText& operator+=(const SqlText& more);

  friend SqlText operator+(SqlText left, const SqlText& right) {
    left += right;
    return left;
  }

 private:
  std::string m_text;
  std::vector<SqlValue> m_values;
};

// A piece of SQL that is true or false.
using SACondition = SqlText;

// A number that a list holds as it is. A wider type could hold one that the list would turn into
// another (2^32 + 1 into 1), so it does not compile.
template <class Number>
concept ListableNumber = std::integral<Number> && !std::same_as<Number, bool> &&
                         (std::is_signed_v<Number> ? sizeof(Number) <= sizeof(int32_t)
                                                   : sizeof(Number) < sizeof(int32_t));

// True where the column holds one of the numbers, of which there may be none or millions.
template <std::ranges::input_range Numbers>
requires ListableNumber<std::ranges::range_value_t<Numbers>> SACondition
isAnyOf(const std::string& column, const Numbers& numbers) {
  return {column + " in ?", {NumberList{{numbers.begin(), numbers.end()}}}};
}

// The conditions joined by "and" or by "or", in parentheses. Empty ones are left out, and the
// result is empty when none is left.
ZOVORU_PLATFORM_API SACondition allOf(const std::vector<SACondition>& conditions);
ZOVORU_PLATFORM_API SACondition anyOf(const std::vector<SACondition>& conditions);

}  // namespace Zovoru
