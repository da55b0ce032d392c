/*
 * Turns the name and value pairs of a request into a change of an alarm's comment, which is then
 * applied to a record in memory or written as SQL assignments. A field that the request did not
 * name stays empty and is left alone by both. The flag word is either replaced or has its lowest
 * bit set or cleared.
 */
#include "platform/store/internal/comment_change.h"

#include <array>

#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace Zovoru {

std::optional<CommentChange> CommentChange::parse(const NameValueList& attributes) {
  CommentChange change;
  for (const FMNameValue_t& attribute : attributes) {
    if (change.take(attribute)) continue;
    traceError("CommentChange::parse, attribute %s is refused", attribute.Name);
    return std::nullopt;
  }
  // Each accepted attribute fills one member, so a change returned here gives assignments
  // something to write.
  if (!attributes.empty()) return change;
  traceError("CommentChange::parse, the request has no attribute");
  return std::nullopt;
}

bool CommentChange::take(const FMNameValue_t& attribute) {
  const auto& [name, value] = attribute;
  if (name == AlarmAttribute::ShortComment) return (m_text = value).has_value();
  if (name == AlarmAttribute::CommentOperator) return (m_operator = parseNumber(value)).has_value();
  if (name == AlarmAttribute::CommentUtc) return (m_utc = parseNumber(value)).has_value();
  if (name == AlarmAttribute::FlagWord) return (m_flag = parseFlag(value)).has_value();
  return false;
}

std::optional<CommentChange::FlagChange> CommentChange::parseFlag(const std::string& value) {
  static constexpr auto kExpressions = std::to_array<FlagChange>({
      {~0, 1, FlagExpression::Set},
      {~0, 1, FlagExpression::OracleSet},
      {~1, 0, FlagExpression::Clear},
      {~1, 0, FlagExpression::OracleClear},
  });
  // A number replaces the whole word, as nothing of it is kept. The known expressions keep the
  // other bits: 6 becomes 7 when the flag is set, and 7 becomes 6 when it is cleared.
  if (const auto word = parseNumber(value)) return FlagChange{0, *word};
  for (const FlagChange& known : kExpressions) {
    if (value == known.expression) return known;
  }
  return std::nullopt;
}

void CommentChange::applyTo(AlarmComment& comment) const {
  if (m_text) comment.Text = *m_text;
  if (m_operator) comment.Operator = *m_operator;
  if (m_utc) comment.Utc = *m_utc;
  if (m_flag) comment.Flag = (comment.Flag & m_flag->kept) | m_flag->set;
}

SqlText CommentChange::assignments() const {
  SqlText sql;
  const auto assign = [&](const char* column, const SqlText& value) {
    sql += SqlText(sql.empty() ? "" : ", ") + column + " = " + value;
  };
  if (m_text) assign(AlarmAttribute::ShortComment, {"?", {*m_text}});
  if (m_operator) assign(AlarmAttribute::CommentOperator, {"?", {*m_operator}});
  if (m_utc) assign(AlarmAttribute::CommentUtc, {"?", {*m_utc}});
  if (m_flag) {
    // The SQL text comes from the known expressions and not from the request, so it can stand in
    // the statement itself; a number goes in as a parameter.
    assign(AlarmAttribute::FlagWord,
           m_flag->expression ? SqlText(m_flag->expression) : SqlText("?", {m_flag->set}));
  }
  return sql;
}

}  // namespace Zovoru
