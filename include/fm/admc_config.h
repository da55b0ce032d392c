// The ADMC set: the alarm kinds that the pre-processor treats by the ADMC rule. It lives in the
// database alone.
//
// Safe from any thread. Changes run one at a time, each with its notice, so the pre-processor hears
// of them in the order in which they were stored.
#pragma once

#include <cstdint>
#include <list>

#include "fm/export.h"
#include "platform/alarm/alarm_info.h"
#include "platform/alarm/name_value.h"
#include "platform/base/singleton.h"

namespace Zovoru {

class ZOVORU_FM_API CADMCConfigMgr {
 public:
  // The operation types.
  static constexpr int32_t kReplaceSet = 110;
  static constexpr int32_t kAddRule = 111;

  static CADMCConfigMgr* instance();

  // Appends the set in the form in which the pre-processor reads it.
  [[nodiscard]] int32_t getADMCAttrs(NameValueList& pairs) const;
  [[nodiscard]] int32_t getADMCRules(std::list<AlarmInfo_t>& rules) const;

  // All or nothing. Adding a rule that is in the set already gives DuplicateRule.
  [[nodiscard]] int32_t manageADMCConfig(int32_t operationType, const std::list<AlarmInfo_t>& rules,
                                         FailedKinds& failures) const;

 private:
  friend class Singleton<CADMCConfigMgr>;
  CADMCConfigMgr() = default;

  static int32_t replaceSet(const std::list<AlarmInfo_t>& rules, FailedKinds& failures);
  static int32_t addRule(const std::list<AlarmInfo_t>& rules, FailedKinds& failures);
  static int32_t getChangedADMCRule(const std::list<AlarmInfo_t>& rules,
                                    std::list<AlarmInfo_t>& added, std::list<AlarmInfo_t>& removed);

  static ACE_Thread_Mutex m_instMutex;
  static Singleton<CADMCConfigMgr> _instance;

  mutable ACE_Thread_Mutex m_changeMutex;
};

}  // namespace Zovoru
