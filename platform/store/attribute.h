// A change to what operators have attached to stored records.
#pragma once

#include <cstdint>

#include "platform/alarm/name_value.h"
#include "platform/alarm/record.h"

namespace Zovoru {

// The only attributes that can be changed. All but the comment take a decimal number.
namespace AlarmAttribute {
inline constexpr const char* ShortComment = "shortComment";
inline constexpr const char* CommentOperator = "CommentOperator";
inline constexpr const char* CommentUtc = "CommentUtc";
inline constexpr const char* FlagWord = "para8";  // Also takes a FlagExpression.
}  // namespace AlarmAttribute

// The only SQL that a request can carry. Each sets or clears bit 0 and keeps the other bits.
namespace FlagExpression {
inline constexpr const char* Set = " para8 | 1 ";
inline constexpr const char* Clear = " para8 & -2 ";
inline constexpr const char* OracleSet = " (para8 + 1) - bitand(para8, 1) ";
inline constexpr const char* OracleClear = " bitand(para8, -2) ";
}  // namespace FlagExpression

struct AlarmAttribute_t {
  CsnList Csns{};
  NameValueList Attributes{};
};

// Records as they were before a change, and as they are after it.
struct ChangeOp {
  AlmRecordPtrList Before{};
  AlmRecordPtrList After{};
  bool Wanted = false;  // The store fills the lists only when this is set.
};

}  // namespace Zovoru
