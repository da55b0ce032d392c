// The attributes of a request, checked once and then applied alike to records and to rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sql/sql_text.h"
#include "platform/store/attribute.h"

namespace Zovoru {

class CommentChange {
 public:
  // Nothing, with a trace, when there is no attribute or one has an unknown name or a bad value.
  static std::optional<CommentChange> parse(const NameValueList& attributes);

  void applyTo(AlarmComment& comment) const;

  // What follows "set" in an update.
  SqlText assignments() const;

 private:
  struct FlagChange {
    int32_t kept;
    int32_t set;
    const char* expression = nullptr;  // Null when the word becomes `set`.
  };

  static std::optional<FlagChange> parseFlag(const std::string& value);
  bool take(const FMNameValue_t& attribute);

  std::optional<std::string> m_text;
  std::optional<int32_t> m_operator;
  std::optional<int32_t> m_utc;
  std::optional<FlagChange> m_flag;
};

}  // namespace Zovoru
