// The shield rules, which hide alarms from operators. Each change is stored, held and then
// announced to the alarm pre-processor. Rights and audit are the caller's.
//
// Safe from any thread; changes run one at a time. Whoever receives a notice may query the rules.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "fm/export.h"
#include "fm/filter_rule_engine.h"
#include "platform/base/singleton.h"

namespace Zovoru {

class ZOVORU_FM_API QzFMAlarmShieldManager final : public CAlmFiltRuleMgrBase {
 public:
  static constexpr int32_t kMaxRules = 200;
  static constexpr size_t kMaxFdnsPerRule = 250;
  static constexpr size_t kMaxAlarmsPerRule = 250;

  // The first call loads the rules. If that fails, the instance refuses every change.
  static QzFMAlarmShieldManager* instance();
  static void destroy();

  // All or nothing. The rules get their ids.
  [[nodiscard]] int32_t addAlarmShieldAttr(QzFMAlarmShieldAttrList& rules,
                                           const StringList& functionIds, uint32_t& failed);

  // Rule by rule: whatever the result, the rules that did change are announced, the deleted ones as
  // they were held, and after them the management system's own alarms that those rules have hidden
  // until now.
  [[nodiscard]] int32_t delAlarmShieldAttr(const QzFMAlarmShieldAttrList& rules,
                                           const StringList& functionIds, uint32_t& failed);
  [[nodiscard]] int32_t updataAlarmShieldAttr(QzFMAlarmShieldAttrList& rules,
                                              QzFMAlarmShieldAttrList& changed,
                                              const StringList& functionIds, uint32_t& failed);

  // Takes a deleted object out of the rules. All or nothing.
  [[nodiscard]] int32_t delMO(const std::string& fdn, int32_t& found, int32_t& processed);

  // Whether each rule keeps to the limits of FDNs and alarms. Changes do not check this.
  bool CheckFndAndAlmName4WexNB(const QzFMAlarmShieldAttrList& rules) const;

  // Whether some rule hides all alarms of all NEs at this moment.
  bool isExistAllNeFilterCond() const;

 private:
  static constexpr int32_t kShieldsAllAlarms = 1;

  friend class Singleton<QzFMAlarmShieldManager>;
  QzFMAlarmShieldManager();
  ~QzFMAlarmShieldManager() = default;

  int32_t initialize();

  struct Notices;
  int32_t prepareNotices(const char* operation, const QzFMAlarmShieldAttrList& named,
                         Notices& notices) const;

  // The management system's alarms that these rules, as they were held, hide.
  static void getOMCShieldAttr(const QzFMAlarmShieldAttrList& rules, NameValueList& alarms);
  // getOMCShieldAttr of each rule alone, made before a change.
  [[nodiscard]] static std::map<int32_t, NameValueList> releasedByEach(
      const QzFMAlarmShieldAttrList& held);
  // Moves the alarms that these rules released to `into`, which then holds what getOMCShieldAttr
  // gives for them together. Allocates nothing.
  static void takeReleased(std::map<int32_t, NameValueList>& releasedBy,
                           const QzFMAlarmShieldAttrList& rules, NameValueList& into) noexcept;
  static void releasedOnce(NameValueList& alarms) noexcept;
  // kShieldsAllAlarms, or Ok with the ids.
  static int32_t getOMCshieldAlarmId(const QzFMAlarmShieldAttr& rule, std::set<int32_t>& alarmIds);

  static ACE_Thread_Mutex m_ShieldManagerMutex;
  static Singleton<QzFMAlarmShieldManager> _instance;
};

}  // namespace Zovoru
