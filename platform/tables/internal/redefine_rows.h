// A redefinition rule as a row of its table, without its NEs, which another table holds.
#pragma once

#include "platform/alarm/redefine_attr.h"
#include "platform/sql/command.h"

namespace Zovoru {

// `row` holds all columns of the rule table, in their order.
inline CAlarmRedefineAttr ruleOfRow(const SACommand& row) {
  return {.m_RuleID = row.Field(1).asLong(),
          .m_Type = row.Field(2).asLong(),
          .m_NewLevel = row.Field(3).as<int8_t>(),
          .m_OldLevel = row.Field(4).as<int8_t>(),
          .m_NewType = row.Field(5).as<int8_t>(),
          .m_OldType = row.Field(6).as<int8_t>(),
          .m_IsAllNetwork = row.Field(7).asLong() != 0,
          .m_Active = row.Field(8).asLong() != 0,
          .m_AlarmInfo = {row.Field(9).asLong(), row.Field(10).asLong()},
          .m_NewName = row.Field(11).asString(),
          .m_OldName = row.Field(12).asString(),
          .m_Remarks = row.Field(13).asString(),
          .m_TimeCondFirst = row.Field(14).asString(),
          .m_TimeCondSecond = row.Field(15).asString()};
}

}  // namespace Zovoru
