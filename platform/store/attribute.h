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
// Also takes one of the four expressions that set or clear bit 0, and nothing else:
// " para8 | 1 ", " (para8 + 1) - bitand(para8, 1) ", " para8 & -2 " and " bitand(para8, -2) ".
inline constexpr const char* FlagWord = "para8";
}  // namespace AlarmAttribute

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
