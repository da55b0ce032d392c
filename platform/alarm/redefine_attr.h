// A redefinition rule: it gives the alarms of one kind another level, type or name.
#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <string>

#include "platform/alarm/alarm_info.h"

namespace Zovoru {

struct CAlarmRedefineAttr {
  int32_t m_RuleID = 0;
  int32_t m_Type = 0;  // Only clients give it a meaning.
  int8_t m_NewLevel = 0;
  int8_t m_OldLevel = 0;
  int8_t m_NewType = 0;
  int8_t m_OldType = 0;
  bool m_IsAllNetwork = false;
  bool m_Active = false;
  AlarmInfo_t m_AlarmInfo{};
  std::string m_NewName{};  // Empty for none.
  std::string m_OldName{};
  std::string m_Remarks{};
  std::set<std::string> m_NEs{};  // FDNs. A whole-network rule does not use them.
  // The two parts of the time condition, which only the pre-processor reads.
  std::string m_TimeCondFirst{};
  std::string m_TimeCondSecond{};

  bool renames() const { return m_Active && !m_NewName.empty(); }

  bool operator==(const CAlarmRedefineAttr&) const = default;
};

using RedefineAttrList = std::list<CAlarmRedefineAttr>;
using FailedRedefineAttrs = FailureMap<CAlarmRedefineAttr>;

}  // namespace Zovoru
