// What the managers of shield rules and of northbound filter rules share: it holds one kind of
// rule, validates new ones, refuses duplicates and stores each change in a transaction. A host
// changes rules through the managers, which also keep the held list in step and announce the
// change.
//
// Safe from any thread, except where a lock is said to be needed. The order of locks is a manager's
// instance mutex, m_changeMutex, m_ShieldListMutex, and last a database connection.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include "fm/export.h"
#include "fm/filter_rule.h"
#include "fm/filter_rule_store.h"
#include "platform/alarm/name_value.h"
#include "platform/base/locks.h"
#include "platform/host/events.h"
#include "platform/sql/held_tables.h"
#include "platform/tables/rule_relation.h"

namespace Zovoru {

class ZOVORU_FM_API CAlmFiltRuleMgrBase {
 public:
  // Guards the held lists of both kinds. A writer keeps it from its first check until the tables
  // and its held list show the change, so it also guards the work table.
  static RW_Lock m_ShieldListMutex;

  CAlmFiltRuleMgrBase(const CAlmFiltRuleMgrBase&) = delete;
  CAlmFiltRuleMgrBase& operator=(const CAlmFiltRuleMgrBase&) = delete;

  // A function id names the owner of the rule at the same position. Output lists are appended to.

  // A rule is held, reported and announced in the form in which a restart loads it: with its
  // activity, its memo as stored, and all NE types when it names no NE source. Adds and updates
  // put the caller's rules into that form. Each change keeps the held list in step with the tables
  // under the same lock, so no reader sees the one without the other.

  // All or nothing. The rules lose their repeated values and get their ids.
  [[nodiscard]] int32_t addAlmFiltRules(QzFMAlarmShieldAttrList& rules,
                                        const StringList& functionIds, NameValueList& added,
                                        uint32_t& failed);

  // Rule by rule, each in a transaction of its own: a rule that fails, for whatever reason, is
  // counted in `failed` and the others go on, so the result says what took effect. Whatever the
  // result, the rules that changed are reported, each once however often it is named: the deleted
  // ones as they were held, the updated ones in their last new form. A held rule whose rows have
  // gone already leaves the held list too, and counts as not found; a delete reports it as
  // deleted, an update in UpdatedRules::gone (updateHeldRules) and not at all here.
  [[nodiscard]] int32_t delAlmFiltRules(const QzFMAlarmShieldAttrList& rules,
                                        const StringList& functionIds,
                                        QzFMAlarmShieldAttrList& deleted, uint32_t& failed);
  [[nodiscard]] int32_t updateAlmFiltRules(QzFMAlarmShieldAttrList& rules,
                                           QzFMAlarmShieldAttrList& updated,
                                           const StringList& functionIds, uint32_t& failed);

  // All or nothing. Takes the object and those below it out of the rules, and deletes each rule
  // that is left with nothing that it named. The marker of all NEs that stood after the object
  // names nothing, so it goes from a rule that names something else, which is not widened to all
  // NEs. A text that is not the FDN of one object (CAlmValidCheck::namesOneObject), such as the
  // marker of all NEs or a text that ends with a dot, changes nothing.
  [[nodiscard]] int32_t delMOForFiltRules(const std::string& fdn, QzFMAlarmShieldAttrList& deleted,
                                          QzFMAlarmShieldAttrList& updated, int32_t& found,
                                          int32_t& processed);

  // After a failed load these two give Fail, since the list is not the whole truth.

  // Fails at the first rule that has no owner. Writers wait for it, so it never sees half a change.
  [[nodiscard]] int32_t queryAlarmShieldAttr(QzFMAlarmShieldAttrList& rules,
                                             StringList& functionIds) const;
  // For each rule its id and the text of all its conditions but the memo.
  int32_t queryAlarmShieldNameValue(NameValueList& nameValues) const;
  // The same for the stored rules of one kind, read from the tables: unlike the held list, they are
  // all there when a manager could not load. Writers wait for it, so it never sees half a change.
  // It takes m_ShieldListMutex and then a connection, so the caller holds neither.
  [[nodiscard]] static int32_t readStoredNameValues(bool northbound, NameValueList& nameValues);

  // These two need m_ShieldListMutex. The first drops the rules that are not held.
  [[nodiscard]] int32_t assertShieldAttrExist(QzFMAlarmShieldAttrList& rules,
                                              StringList& functionIds) const;
  bool assertShieldExist(int32_t id) const { return findHeld(id) != nullptr; }

  static bool isAllNEFilterRule(const FilterParamList& conditions);
  static bool isSelectNEType(const FilterParamList& conditions);

  // The same for a held rule. False when it is not held.
  bool isAllNeFilterRule(int32_t id) const;
  bool isSelectNEType(int32_t id) const;

  // Appends the values of the held rule's first RuleKey::NE or RuleKey::Fdn.
  void getSomeShieldAttr(int32_t id, StringList& fdns) const;

 protected:
  CAlmFiltRuleMgrBase();
  ~CAlmFiltRuleMgrBase() = default;

  // The texts of rules that a change's notices carry, as ShieldList2NameValue makes them.
  struct NoticeTexts {
    NameValueList updated{};
    NameValueList deleted{};
  };

  // What an update has changed, whatever its result. Each rule stands once.
  struct UpdatedRules {
    QzFMAlarmShieldAttrList rewritten{};  // In their new forms, in the order of their last naming.
    QzFMAlarmShieldAttrList before{};     // The rewritten rules as they were held before.
    QzFMAlarmShieldAttrList gone{};       // Those whose rows had gone, as they were held.
    NameValueList rewrittenTexts{};       // Of `rewritten`, in its order.
  };

  // The notices of an update or a deletion, made before its commits, so that telling of what they
  // committed allocates nothing of ours.
  struct ChangeNotices {
    NameValueEvent updated{};
    NameValueEvent deleted{};
    // The text of each named rule as it is held, or by its id alone when it is not held.
    std::map<int32_t, NameValueList> heldTexts{};
  };
  // Copies of the named rules as they are held, or their ids alone when they are not held. Takes
  // the list's lock for reading.
  [[nodiscard]] QzFMAlarmShieldAttrList heldFormsOf(const QzFMAlarmShieldAttrList& named) const;
  [[nodiscard]] static ChangeNotices changeNotices(int32_t updatedKind, int32_t deletedKind,
                                                   const QzFMAlarmShieldAttrList& held);
  // Moves the texts of these rules, in their order, to the end of `into`. Allocates nothing.
  static void takeTexts(std::map<int32_t, NameValueList>& texts,
                        const QzFMAlarmShieldAttrList& rules, NameValueList& into) noexcept;
  // Sends a notice made ahead, unless it carries no rule.
  static void sendUnlessEmpty(const NameValueEvent& notice);

  // A manager's delMO: removes the object from the rules, and tells the pre-processor of the rules
  // updated and deleted, with notices made before the commit. `operation` names it in the traces.
  [[nodiscard]] int32_t removeObjectAndTell(const char* operation, int32_t updatedKind,
                                            int32_t deletedKind, const std::string& fdn,
                                            int32_t& found, int32_t& processed);

  // delMOForFiltRules, with the texts of the notices of what it changed, made before its commit.
  [[nodiscard]] int32_t removeObjectTold(const std::string& given, QzFMAlarmShieldAttrList& deleted,
                                         QzFMAlarmShieldAttrList& updated, NoticeTexts& texts,
                                         int32_t& found, int32_t& processed);

  // updateAlmFiltRules, reporting all that the managers announce.
  [[nodiscard]] int32_t updateHeldRules(QzFMAlarmShieldAttrList& rules,
                                        const StringList& functionIds, UpdatedRules& changes,
                                        uint32_t& failed);

  // Creates m_alarmShieldDB and fills the held list. After a failure there is no m_alarmShieldDB,
  // so every change is refused: neither the limit nor duplicates can be checked against half a
  // list.
  [[nodiscard]] int32_t loadRules(const char* operation, bool northbound);
  // Reads the rules again when memory may differ from the tables. Takes the list's lock, so a
  // caller holds only the change's mutex.
  [[nodiscard]] int32_t inLine() const;

  // These need m_ShieldListMutex, the last two for writing.
  [[nodiscard]] int32_t CheckRuleMax(const QzFMAlarmShieldAttrList& newRules) const {
    return CheckRuleMax(m_ShieldList, newRules);
  }
  // The limit on `held` and `newRules` together, where `held` stands for the held list.
  [[nodiscard]] virtual int32_t CheckRuleMax(const QzFMAlarmShieldAttrList& held,
                                             const QzFMAlarmShieldAttrList& newRules) const;
  const QzFMAlarmShieldAttr* findHeld(int32_t id) const;
  bool CheckFilterCond(const QzFMAlarmShieldAttrList& rules, QzFMAlarmShieldAttr& sameNew,
                       QzFMAlarmShieldAttr& sameHeld) const;
  // Moves the held rule of this id, if there is one, to the end of `into`. Allocates nothing.
  bool takeHeld(int32_t id, QzFMAlarmShieldAttrList& into) noexcept;
  // Moves every held rule with the id of one of `rules` to the end of `into`, passing over ids
  // below 1, which no stored rule has. Allocates nothing.
  void DelCondListFromMem(const QzFMAlarmShieldAttrList& rules,
                          QzFMAlarmShieldAttrList& into) noexcept;

  // Removes repeated values as it goes.
  static bool CheckShieldConValid(QzFMAlarmShieldAttr& rule);
  static bool CheckOtherShieldConValid(FilterParamList::const_iterator condition);

  static bool CheckSelfFilterCond(const QzFMAlarmShieldAttrList& rules);
  // Order, activity, memo and priority make no difference.
  static bool IsSameCond(const QzFMAlarmShieldAttr& a, const QzFMAlarmShieldAttr& b);
  static bool IsSameRuleInfo(const StringList& a, const StringList& b);
  // Equally long, and each value of `a` is in `b`.
  static bool IsSameStrLst(const StringList& a, const StringList& b);
  static int32_t IsCondActive(const QzFMAlarmShieldAttr& rule);

  // Always Ok.
  static int32_t ShieldList2NameValue(const QzFMAlarmShieldAttrList& rules,
                                      NameValueList& nameValues);
  // Tells others of a change that is committed and held. Memory that runs out there loses what is
  // told, which is traced: the change stands, and so does its answer.
  template <class Telling>
  static void tellCommitted(const char* operation, Telling&& tell) noexcept {
    try {
      tell();
    } catch (const std::exception& error) {
      tellingFailed(operation, error);
    }
  }
  static void tellingFailed(const char* operation, const std::exception& error) noexcept;

  [[nodiscard]] static int32_t filterCond2ParamList(const QzFMAlarmShieldAttrList& rules,
                                                    StringList& functionIds);
  static void createFuncRuleRelation(const QzFMAlarmShieldAttr& rule, const std::string& functionId,
                                     FuncRuleRelation_t& row);
  static void createFuncRuleRelationList(const QzFMAlarmShieldAttrList& rules,
                                         const StringList& functionIds, FuncRuleRelationList& rows);
  static void createDelFuncRuleRelation(const QzFMAlarmShieldAttr& rule, FuncRuleRelation_t& row);
  static void createDelFuncRuleRelationList(const QzFMAlarmShieldAttrList& rules,
                                            FuncRuleRelationList& rows);

  // A manager holds it from the start of a change to its last notice, so that the tables, the held
  // list and the pre-processor see the changes in one order.
  ACE_Thread_Mutex m_changeMutex;
  QzFMAlarmShieldAttrList m_ShieldList;  // Guarded by m_ShieldListMutex.

  // Set before the instance is published.
  std::unique_ptr<QzFMAlarmShieldPO> m_alarmShieldDB;
  mutable HeldTables m_tables{"CAlmFiltRuleMgrBase"};
  int32_t m_maxRuleNum = 0;

 private:
  struct ObjectRemoval;
  // What the transactions of an update committed, rule by rule as named.
  struct Rewrite {
    QzFMAlarmShieldAttrList rewritten{};
    QzFMAlarmShieldAttrList told{};      // Copies of `rewritten`, to report.
    NameValueList texts{};               // Of `rewritten`, in its order.
    QzFMAlarmShieldAttrList vanished{};  // By their ids.
  };

  // The steps of the changes. Each gives a result code, and may throw.
  static bool toHeldForms(QzFMAlarmShieldAttrList& rules, const char* operation);
  int32_t prepareNewRules(QzFMAlarmShieldAttrList& rules) const;
  int32_t checkNoDuplicates(const QzFMAlarmShieldAttrList& rules) const;
  int32_t checkNoStoredDuplicates(SAConnection& db, const QzFMAlarmShieldAttrList& rules) const;
  int32_t checkAllHeld(const QzFMAlarmShieldAttrList& rules) const;
  int32_t checkRuleMaxAfterUpdate(const QzFMAlarmShieldAttrList& rules) const;
  int32_t storeNewRules(SAConnection& db, const QzFMAlarmShieldAttrList& rules,
                        const StringList& functionIds, uint32_t& failed) const;
  int32_t deleteRule(SAConnection& db, const QzFMAlarmShieldAttr& rule) const;
  static int32_t deleteOwner(SAConnection& db, const QzFMAlarmShieldAttr& rule);
  // For a rule that has no rows although it is held: whether it has lost its owner, in a
  // transaction of its own, and so is to leave the held list.
  bool disowns(SAConnection& db, const QzFMAlarmShieldAttr& rule) const;
  int32_t rewriteRules(SAConnection& db, const QzFMAlarmShieldAttrList& rules,
                       const StringList& functionIds, Rewrite& rewrite, uint32_t& failed) const;
  int32_t rewriteInTransaction(SAConnection& db, const QzFMAlarmShieldAttr& rule,
                               const std::string* functionId) const;
  int32_t rewriteRule(SAConnection& db, const QzFMAlarmShieldAttr& rule,
                      const std::string* functionId) const;
  // Holds what the transactions committed, and reports it.
  void holdRewrite(Rewrite& rewrite, UpdatedRules& changes) noexcept;
  int32_t removeObjectHeld(const std::string& fdn, QzFMAlarmShieldAttrList& deleted,
                           QzFMAlarmShieldAttrList& updated, NoticeTexts& texts, int32_t& found,
                           int32_t& processed);
  int32_t findRulesToChange(SAConnection& db, ObjectRemoval& removal) const;
  int32_t removeObject(SAConnection& db, ObjectRemoval& removal) const;
  int32_t settleWidenedRules(SAConnection& db, ObjectRemoval& removal) const;
  static int32_t fillWorkTable(SAConnection& db, const QzFMAlarmShieldAttrList& rules);
  static int32_t insertFDN(SAConnection& db, const QzFMAlarmShieldAttrList& rules,
                           const std::string& table);
};

}  // namespace Zovoru
