// The rules that keep alarms and events from the northbound interface: one for each of the two
// categories. Each change is stored, held and then announced to the alarm pre-processor. Rights and
// audit are the caller's.
//
// Safe from any thread; changes run one at a time. Whoever receives a notice may query the rules.
#pragma once

#include <cstdint>
#include <string>

#include "fm/export.h"
#include "fm/filter_rule_engine.h"
#include "platform/base/singleton.h"

namespace Zovoru {

class ZOVORU_FM_API CNBAlmFilterMgr final : public CAlmFiltRuleMgrBase {
 public:
  static constexpr int32_t kMaxRulesPerCategory = 1;

  // The first call loads the rules. If that fails, the instance refuses every change.
  static CNBAlmFilterMgr* instance();
  static void destroy();

  // All or nothing. The rules get their ids.
  [[nodiscard]] int32_t addNBAlmFiltRules(QzFMAlarmShieldAttrList& rules,
                                          const StringList& functionIds, uint32_t& failed);

  // Rule by rule: whatever the result, the rules that did change are announced. An update that
  // would leave a category with more rules than it may have changes nothing.
  [[nodiscard]] int32_t delNBAlmFiltRules(const QzFMAlarmShieldAttrList& rules,
                                          const StringList& functionIds, uint32_t& failed);
  [[nodiscard]] int32_t updateNBAlmFiltRules(QzFMAlarmShieldAttrList& rules,
                                             QzFMAlarmShieldAttrList& changed,
                                             const StringList& functionIds, uint32_t& failed);

  // Takes a deleted object out of the rules. All or nothing.
  [[nodiscard]] int32_t delMO(const std::string& fdn, int32_t& found, int32_t& processed);

 protected:
  using CAlmFiltRuleMgrBase::CheckRuleMax;
  [[nodiscard]] int32_t CheckRuleMax(const QzFMAlarmShieldAttrList& held,
                                     const QzFMAlarmShieldAttrList& newRules) const override;

 private:
  int32_t prepareNotices(const char* operation, const QzFMAlarmShieldAttrList& named,
                         ChangeNotices& notices) const;
  friend class Singleton<CNBAlmFilterMgr>;
  CNBAlmFilterMgr();
  ~CNBAlmFilterMgr() = default;

  int32_t initialize();

  // Adds to both counts.
  static void GetAlmEventNum(const QzFMAlarmShieldAttrList& rules, int32_t& alarms,
                             int32_t& events);

  static ACE_Thread_Mutex m_ShieldManagerMutex;
  static Singleton<CNBAlmFilterMgr> _instance;
};

}  // namespace Zovoru
