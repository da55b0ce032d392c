#include "platform/sql/sql_text.h"

#include <span>

namespace Zovoru {
namespace {

// Joins by halves: SQLite refuses a chain of more than 1,000 terms, but not a shallow tree of them.
SACondition join(std::span<const SACondition> conditions, const char* word) {
  if (conditions.empty()) return {};
  if (conditions.size() == 1) return conditions[0].empty() ? "" : "(" + conditions[0] + ")";
  const size_t half = conditions.size() / 2;
  SACondition left = join(conditions.first(half), word);
  SACondition right = join(conditions.subspan(half), word);
  if (left.empty()) return right;
  if (right.empty()) return left;
  return "(" + left + word + right + ")";
}

}  // namespace

SqlText& SqlText::operator+=(const SqlText& more) {
  m_text += more.m_text;
  m_values.insert(m_values.end(), more.m_values.begin(), more.m_values.end());
  return *this;
}

SACondition allOf(const std::vector<SACondition>& conditions) { return join(conditions, " and "); }

SACondition anyOf(const std::vector<SACondition>& conditions) { return join(conditions, " or "); }

}  // namespace Zovoru
