// The rules that acknowledge cleared alarms without an operator: a real-time rule at once, a timed
// rule in the host's daily task once the alarm has been cleared for some days. There are two sets
// of them, one rule for each alarm level and the clients' custom rules, and one set is in force.
//
// Safe from any thread. Changes run one at a time, under the named guard "QzFMAutoAckAlarm", and
// reach memory only once they are stored. Decisions never wait for the database.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fm/export.h"
#include "platform/alarm/expression.h"
#include "platform/base/singleton.h"
#include "platform/host/client.h"
#include "platform/sql/held_tables.h"
#include "platform/tables/log.h"

namespace Zovoru {

class AutoAckAttrSeq;  // See platform/alarm/interface_types.hh.
class SAConnection;

namespace AutoAckMode {
inline constexpr int32_t LevelRules = 0;
inline constexpr int32_t CustomRules = 1;
}  // namespace AutoAckMode

namespace AutoAckType {
inline constexpr int32_t RealTime = 0;
inline constexpr int32_t Timed = 1;
}  // namespace AutoAckType

// The last of these puts the level rules in force, the others the custom rules.
namespace AutoAckOperation {
inline constexpr int32_t Add = 1;
inline constexpr int32_t Update = 2;
inline constexpr int32_t Delete = 3;
inline constexpr int32_t UpdateLevelRules = 4;
}  // namespace AutoAckOperation

struct AutoAckAttr_t {
  int32_t Active = 0;
  int32_t RuleId = 0;  // The negated level for a level rule, and positive for a custom rule.
  int32_t AckMode = AutoAckMode::LevelRules;
  int32_t AckType = AutoAckType::RealTime;
  int32_t StartTime = 0;  // For clients: the daily task's start, in timed rules.
  FieldCondList AckCond{};
  std::string Memo{};

  bool operator==(const AutoAckAttr_t&) const = default;
};

using AutoAckAttrList = std::list<AutoAckAttr_t>;

class ZOVORU_FM_API QzFMAutoAckAlarm : public CLog {
 public:
  static constexpr int32_t kMaxCustomRules = 20;
  static constexpr int32_t kNoSuchRule = -1;
  static constexpr int32_t kNoFreeRuleId = 0;

  // Stores the level rules that are missing, inactive, and loads all rules. When that fails, the
  // instance holds none, and setAckCond, getAckCond and delMO give Fail until the host destroys it.
  static QzFMAutoAckAlarm* instance();
  static void destroy();

  // Changes.

  // Puts the operation's rule set in force, changes the rules, and sets the delay unless it is
  // negative and the start time unless it is empty, all in one transaction; when no rule can be
  // written, or none of those named is found, the rule set, the delay and the start time stay. A
  // new start time restarts the daily task before the transaction begins: when the task does not
  // restart, the change fails and nothing of it is done, and when the new time is not stored the
  // task is put back to the held time. Added rules receive their ids.
  // `functionIds` has one owner for each rule, and `requested` also counts the rules that the
  // caller has refused itself.
  [[nodiscard]] int32_t setAckCond(const ClientOPInfo_t& client, int32_t operation,
                                   AutoAckAttrList& rules, int32_t delayDays,
                                   const std::string& startTime, const StringList& functionIds,
                                   uint32_t requested);
  [[nodiscard]] int32_t setAckMode(int32_t mode);
  // Restarts the daily task at that time, which is not stored: until a change names the held time
  // again, the task may start at another. Fail when the host refuses the time or the restart, and
  // then the task keeps the time that it had.
  [[nodiscard]] int32_t restartAutoConfirmTask(const std::string& startTime);
  // The next custom rule's id, or kNoFreeRuleId once the highest has been given out. Ids never
  // wrap, since a negative one would read back as a level rule.
  int32_t allocateRuleId();

  // Takes the object, and those below it, out of every rule, in one transaction. A text that is
  // not the FDN of one object (CAlmValidCheck::namesOneObject), such as ".", changes nothing. A
  // rule goes when one of its conditions has lost its last object, and so does a held rule whose
  // row has gone. Fail when the change cannot be stored, and then every rule stays as it was.
  int32_t delMO(const std::string& fdn);

  // In memory only: drops what all timed rules do, and puts these rules in force as custom rules,
  // active or not. Always Ok.
  int32_t setAckCond4Lumo(const AutoAckAttrList& rules, int32_t unused);

  // Decisions.

  bool needRealTimeAck(const AlmRecord_t& alarm) const;
  bool needDelayTimeAck(const AlmRecord_t& alarm) const;
  // Marks the alarms that are due and moves them to the end of `acknowledged`, for the caller to
  // store.
  void autoAckAlarm(int32_t ackType, AlmRecordPtrList& alarms,
                    AlmRecordPtrList& acknowledged) const;
  // Counts the active rules of both sets.
  bool hasAutoAckRule(int32_t ackType) const;

  // Queries.

  // The rules of a set by ascending id, or for an unknown set those in force. Appends their owners.
  [[nodiscard]] int32_t getAckCond(int32_t ackMode, AutoAckAttrSeq& rules, StringList& functionIds,
                                   int32_t& delayDays, std::string& startTime) const;
  void getAckMode(int32_t& mode) const { mode = m_lAckMode; }
  void getAutoAckStartTime(std::string& startTime) const;
  // 0, or kNoSuchRule.
  [[nodiscard]] int32_t getNEListbyRuleID(int32_t ruleId, StringList& nes) const;
  bool isSelectNEType(int32_t ruleId) const;
  // Whether at least one of them is held.
  bool IsRuleExist(const AutoAckAttrList& rules) const;

 private:
  static constexpr const char* kChangeGuard = "QzFMAutoAckAlarm";
  static constexpr const char* kDefaultStartTime = "01:00";

  // The compiled expressions of the active rules, by rule id.
  using Expressions = AlarmExpSet;
  using Owners = std::map<int32_t, std::string>;  // Function ids by rule id.

  struct WorkList {
    int32_t ackMode = AutoAckMode::LevelRules;  // The rule set that the change puts in force.
    AutoAckAttrList rules{};
    Owners owners{};
    uint32_t leftOut = 0;  // The given rules that are neither real-time nor timed.
  };

  // What a change of rules has met and stored besides them, for memory to follow.
  // What memory holds of the rules. A change builds the next of it aside before its commit, and
  // puts it in force after the commit with adopt, which allocates nothing.
  struct Held {
    std::map<int32_t, AutoAckAttr_t> m_mapAckAttr;
    Expressions m_mapRealExpCustom;
    Expressions m_mapRealExpLevel;
    Expressions m_mapDelayExpCustom;
    Expressions m_mapDelayExpLevel;
  };

  struct Written {
    AutoAckAttrList missing{};  // The rules without a row.
    AutoAckAttrList seeded{};   // Level rules stored again.
  };

  friend class Singleton<QzFMAutoAckAlarm>;
  QzFMAutoAckAlarm() = default;
  ~QzFMAutoAckAlarm() override = default;

  static int32_t ruleSetOf(int32_t ruleId) {
    return ruleId > 0 ? AutoAckMode::CustomRules : AutoAckMode::LevelRules;
  }

  // Any stored mode but that of the level rules stands for the custom rules.
  int32_t ruleSetInForce() const {
    return m_lAckMode == AutoAckMode::LevelRules ? AutoAckMode::LevelRules
                                                 : AutoAckMode::CustomRules;
  }

  // These only read, and need no guard.
  bool anyRuleMatches(int32_t ackType, const AlmRecord_t& alarm) const;
  AutoAckAttrList heldRules() const;
  bool holds(int32_t ruleId) const;
  std::optional<AutoAckAttr_t> heldCopy(int32_t ruleId) const;
  // Traces under the operation's name when it is not.
  bool isLoaded(const char* operation) const;
  // Reads the rules and parameters again when memory may differ from the tables. Under the named
  // guard. Memory mirrors the tables, so reads may do it too.
  [[nodiscard]] int32_t inLine() const;
  [[nodiscard]] int32_t readTablesAgain();

  // Loading, before any other thread sees the instance.
  [[nodiscard]] int32_t init(int32_t customRules);
  [[nodiscard]] int32_t InitLevelAckRuleToDB();
  bool IsExistRuleByLevel(SAConnection& db, int32_t level) const;
  [[nodiscard]] int32_t loadParameters();
  [[nodiscard]] int32_t queryParamsFromDB(const std::string& name, std::string& value);
  [[nodiscard]] int32_t queryAttrFromDB();

  // The change once the timer is in step, under the named guard. A refused timer fails it.
  [[nodiscard]] int32_t changeHeld(const ClientOPInfo_t& client, int32_t operation,
                                   AutoAckAttrList& rules, int32_t delayDays,
                                   const std::string& startTime, const StringList& functionIds,
                                   uint32_t requested, bool timerRefused);
  // The steps of a change. They need the named guard, and take the other locks themselves.
  bool hasRoomFor(size_t rules) const;
  bool hasIdsFor(size_t rules) const;
  WorkList classifyCond(int32_t operation, AutoAckAttrList& rules, const StringList& functionIds,
                        int32_t ackMode);
  // The rule set, the rules and the parameters are stored in one transaction, and memory follows
  // once it has committed. The rule set and the parameters stay as they are when no rule could be
  // written, as when none of the rules named is found. The caller has moved the timer.
  [[nodiscard]] int32_t storeChange(int32_t operation, const WorkList& work, int32_t delayDays,
                                    const std::string& startTime, Held& next, int32_t& held,
                                    uint32_t& failed);
  // The rules' own result: the rules without a row have failed.
  static int32_t outcomeOf(const WorkList& work, const Written& written);
  // Counts the rules that were missing, or left out, and gives the rules' outcome.
  static int32_t setAckCondToMem(Held& next, int32_t operation, const WorkList& work,
                                 const Written& written, uint32_t& failed);
  void holdParameters(int32_t delayDays, const std::string& startTime);
  // Also a held time at which the daily task may not start.
  bool isNewStartTime(const std::string& startTime) const;
  std::string heldStartTime() const;
  // The daily task's timer. Whether it now starts at `startTime`; when its restart fails, its
  // parameters go back to `previous`, with which it still runs.
  bool moveTimer(const std::string& startTime, const std::string& previous);
  // After a change that moved the timer has not stored its time.
  void putTimerBack();
  void noteTimerBehind(const std::string& held);
  [[nodiscard]] int32_t updateParamToDB(const std::string& name, const std::string& value);
  // These work on the caller's transaction, and throw SAException. Each says whether all went in.
  bool storeAckMode(SAConnection& db, int32_t mode) const;
  // An empty start time stays as it is.
  bool storeParameters(SAConnection& db, int32_t delayDays, const std::string& startTime) const;
  void holdAckMode(int32_t mode) { m_storedAckMode = m_lAckMode = mode; }

  // A rule whose row has gone counts as failed, and is forgotten, with its expressions, as a
  // restart would. A level rule that goes is stored again as the loading stores a missing one.
  bool setAckCondToDB(SAConnection& db, int32_t operation, const WorkList& work,
                      Written& written) const;
  bool addAttrToDB(SAConnection& db, const WorkList& work) const;
  bool updateAttrToDB(SAConnection& db, const WorkList& work, Written& written) const;
  bool delAttrFromDB(SAConnection& db, const WorkList& work, Written& written) const;
  // The change of delMO, which also brings the expressions up to date.
  [[nodiscard]] int32_t removeObjectFromDB(const AutoAckAttrList& narrowed,
                                           const AutoAckAttrList& emptied);
  Held copyHeld() const;
  void adopt(Held& next) noexcept;
  static void hold(Held& next, const AutoAckAttrList& rules);  // Those that are not held yet.
  static void holdStored(Held& next, const AutoAckAttrList& rules);
  static void forget(Held& next, const AutoAckAttrList& rules);

  // The upkeep of the expressions. A rule that does not compile is traced, and has none.
  static void addAckCond(Held& next, const AutoAckAttrList& rules);
  static void addAckCond(Held& next, int32_t ackType, const AutoAckAttrList& rules);
  static void updateAckCond(Held& next, const AutoAckAttrList& rules);
  static void delAckCond(Held& next, const AutoAckAttrList& rules);
  static bool recompile(Held& next, const AutoAckAttr_t& rule);
  // Says whether the rule compiles. An id that has an expression keeps it.
  static void updateAckExpInMem(Held& next, const AutoAckAttr_t& rule,
                                std::unique_ptr<AlarmExp> expression);
  static void deleteTimeAckCondExp(Held& next);
  static void deleteAckExpInMem(Held& next, const AutoAckAttr_t& rule) {
    updateAckExpInMem(next, rule, nullptr);
  }

  RW_Lock& lockOf(int32_t ackType) const {
    return ackType == AutoAckType::RealTime ? m_rwRealExp : m_rwDelayExp;
  }

  // A template, so that it serves constant and changing callers alike.
  template <class Self>
  static auto& expressionsOf(Self& self, int32_t ackType, int32_t ruleSet) {
    const bool level = ruleSet == AutoAckMode::LevelRules;
    if (ackType == AutoAckType::RealTime) {
      return level ? self.m_mapRealExpLevel : self.m_mapRealExpCustom;
    }
    return level ? self.m_mapDelayExpLevel : self.m_mapDelayExpCustom;
  }

  static ACE_Thread_Mutex m_mtxInst;
  static Singleton<QzFMAutoAckAlarm> m_pInstance;

  bool m_loaded = false;  // Set before the instance is published.
  mutable HeldTables m_tables{"QzFMAutoAckAlarm"};

  // Taken before the named guard by whatever moves the daily task's timer, so that the timer and
  // the held start time move together while queries go on.
  mutable ACE_Thread_Mutex m_mtxTimer;

  // Each lock below comes after the named guard, and is never held with another or a connection.

  mutable ACE_Thread_Mutex m_mtxRuleId;
  int32_t m_lMaxRuleId = 0;  // Guarded by m_mtxRuleId.

  std::atomic<int32_t> m_lDelayTime = 1;  // In days.
  std::atomic<int32_t> m_lAckMode = AutoAckMode::LevelRules;
  std::optional<int32_t> m_storedAckMode;  // What the row says. Guarded by the named guard.
  // The daily task may not start at the held time. Guarded by m_mtxTimer.
  bool m_timerIsBehind = false;

  mutable ACE_Thread_Mutex m_mtxStartTime;
  std::string m_strAckStartTime = kDefaultStartTime;  // Guarded by m_mtxStartTime.

  mutable RW_Lock m_rwRealExp;
  Expressions m_mapRealExpCustom;  // Guarded by m_rwRealExp.
  Expressions m_mapRealExpLevel;   // Guarded by m_rwRealExp.

  mutable RW_Lock m_rwDelayExp;
  Expressions m_mapDelayExpCustom;  // Guarded by m_rwDelayExp.
  Expressions m_mapDelayExpLevel;   // Guarded by m_rwDelayExp.

  mutable RW_Lock m_rwAttr;
  std::map<int32_t, AutoAckAttr_t> m_mapAckAttr;  // Guarded by m_rwAttr.

  const std::string m_strParamTable = "tbl_fm_name_value";
};

}  // namespace Zovoru
