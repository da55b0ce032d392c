// Redefinition rules give the alarms of one kind another level, type or name, on the whole network
// or on some NEs. They live in the database alone. Each change is announced to the pre-processor,
// and the alarm names and the device extension follow it.
//
// Safe from any thread. A change holds the manager's lock until its last announcement, so the
// host's services must not call the manager from one.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <set>
#include <string>

#include "fm/export.h"
#include "platform/alarm/name_value.h"
#include "platform/base/result.h"
#include "platform/base/singleton.h"
#include "platform/host/extensions.h"
#include "platform/tables/alarm_names.h"
#include "platform/tables/redefine_table.h"

namespace Zovoru {

class ZOVORU_FM_API CAlarmRedefineMgr {
 public:
  // The operation codes.
  static constexpr int32_t kAdd = 100;
  static constexpr int32_t kDelete = 101;
  static constexpr int32_t kModify = 102;

  static constexpr size_t kMaxRemarkCharacters = 300;

  static CAlarmRedefineMgr* instance();
  static void destroy();

  // Reads the settings. Until then there is room for no rule. Always Ok.
  int32_t init();

  // The three changes are batches: a rule that fails is filed, by its kind and as a whole, and the
  // others go on. Each rule's function id, which names its owner, stands at the rule's position.
  // `conflictingIds` gets the ids of the stored rules that were in the way. An add or a modify
  // files a rule with an NE or a part of its time condition that holds ";" as one that the table
  // refuses (InsertFailed, UpdateFailed), and neither stores nor announces it.
  [[nodiscard]] int32_t addAlarmRedefineAttrs(const ClientOPInfo_t& client,
                                              const RedefineAttrList& rules,
                                              const StringList& funcIds, FailedKinds& failedKinds,
                                              std::list<int32_t>& conflictingIds,
                                              RedefineAttrList& added, StringList& addedFuncIds,
                                              FailedRedefineAttrs& failedRules);

  // These two give Fail, and change nothing, when a rule is or would become whole-network and the
  // client is no super user. A modify that names one rule twice is refused whole as a conflict.
  // `oldRules`, the rules as the client saw them, stay in the signatures unused: the stored forms
  // count.
  [[nodiscard]] int32_t modifyAlarmRedefineAttrs(
      const ClientOPInfo_t& client, const RedefineAttrList& rules, const StringList& funcIds,
      uint32_t ruleCount, FailedKinds& failedKinds, std::list<int32_t>& conflictingIds,
      const RedefineAttrList& oldRules, RedefineAttrList& rewritten, StringList& rewrittenFuncIds,
      FailedRedefineAttrs& failedRules);
  [[nodiscard]] int32_t delAlarmRedefineAttrs(const ClientOPInfo_t& client,
                                              const RedefineAttrList& rules,
                                              const StringList& funcIds, FailedKinds& failedKinds,
                                              uint32_t ruleCount, const RedefineAttrList& oldRules,
                                              FailedRedefineAttrs& failedRules);

  // Takes a deleted object and those below it out of all rules, and deletes the rules that then
  // apply nowhere, whose kinds' names follow as after a delete. All or nothing. A text that is not
  // the FDN of one object (CAlmValidCheck::namesOneObject), such as the marker of all NEs or a text
  // that ends with a dot, changes nothing and is not announced.
  [[nodiscard]] int32_t delMO(const std::string& fdn);

  // Rules come in the order of kind and then id.
  [[nodiscard]] int32_t getAlarmRedefineAttrs(const ClientOPInfo_t& client, RedefineAttrList& rules,
                                              StringList& funcIds);
  [[nodiscard]] int32_t getAlarmRedefineAttrs(const ClientOPInfo_t& client, AlarmInfo_t kind,
                                              RedefineAttrList& rules, StringList& funcIds);
  // Appends all rules in the form in which the pre-processor reads them.
  [[nodiscard]] int32_t getAlarmRedefineTable(NameValueList& pairs);
  // Appends the NEs of the rule, if there is one with that id and kind.
  [[nodiscard]] int32_t getNEListFromMem(int32_t ruleId, AlarmInfo_t kind, StringList& fdns);

  // Files, and takes out of the list, the rules that are not known to be stored.
  void checkIsExist(int32_t operation, RedefineAttrList& rules, FailedKinds& failedKinds,
                    FailedRedefineAttrs& failedRules);

  // Moves the rules with an invalid level or kind, with too long a remark, or with a value that an
  // add refuses for its ";", to `refused`, and drops the strings at their positions. Without
  // `fdnSets` it checks nothing.
  static void checkRuleViable(RedefineAttrList& rules, StringList& strings,
                              const std::list<std::set<std::string>>& fdnSets,
                              RedefineAttrList& refused);

  // Makes the alarm names and the device extension follow a change that is stored already, but for
  // the rules of the failed kinds that did not take effect. A modify's old rules are found by id.
  // The names are stored in one transaction before they are put in force, as the changes above do
  // themselves. Returns the failure to store them, or else the result of the last name event.
  int32_t handleExpChangeEvent(int32_t operation, const RedefineAttrList& rules,
                               const FailedKinds& failedKinds, const RedefineAttrList& oldRules);

  // Puts the rules' new names in force without announcing them.
  [[nodiscard]] static int32_t mergeRedefinedNameToAlmExp(const RedefineAttrList& rules);

 private:
  struct Failures;

  friend class Singleton<CAlarmRedefineMgr>;
  CAlarmRedefineMgr() = default;

  // These need m_lock.
  [[nodiscard]] int32_t readHighestId();
  // Ok when so many rules fit, and the ids for them are known.
  [[nodiscard]] int32_t checkRoomFor(size_t newRules);
  [[nodiscard]] bool readStoredForms(const RedefineAttrList& rules, RedefineAttrsById& stored,
                                     const Failures& failures);
  void dropConflicting(int32_t operation, OwnedRedefineAttrList& rules,
                       std::list<int32_t>& conflictingIds, const Failures& failures);
  void rewrite(OwnedRedefineAttrList& rules, const RedefineAttrsById& stored,
               const Failures& failures);
  // Makes a change of the table, given the follow-up to hand it, and stores the names that follow
  // in the same transaction; then puts them in force and announces them. For a modify, `oldRules`
  // holds the rules' former forms.
  using TableChange =
      std::function<RedefineAttrList(const CAlarmRedefineTableOperator::FollowUp& alsoDo)>;
  struct NamedChange {
    // The rules that took effect, which `storedForms` replaces by their stored forms where it has
    // them.
    RedefineAttrList done;
    int32_t namesSent = Result::Ok;  // The result of the last name event.
  };
  NamedChange changeWithNames(int32_t operation, const RedefineAttrList& oldRules,
                              const RedefineAttrsById& storedForms, const TableChange& change);
  // Keeps of the rules of the failed kinds those that the table shows to have taken effect.
  void filterRedefineAttr(int32_t operation, RedefineAttrList& rules,
                          const FailedKinds& failedKinds) const;
  void notifyRedefineChange(const std::list<RedefineInfo_t>& notices) const;

  [[nodiscard]] static int32_t checkSuperUserGroup(const ClientOPInfo_t& client,
                                                   const RedefineAttrList& rules,
                                                   const RedefineAttrsById& stored,
                                                   FailedKinds& failedKinds);
  static void dropMissing(OwnedRedefineAttrList& rules, const RedefineAttrsById& stored,
                          const Failures& failures);
  // The text form ends each field with kFieldEnd. The new name is escaped; the other values that it
  // holds as they are, the NEs and the parts of the time condition, must not hold it, or the
  // pre-processor would read other fields and more NEs.
  static constexpr char kFieldEnd = ';';
  static bool keepsItsTextForm(const CAlarmRedefineAttr& rule);
  // Files the rules whose values would break their text form under `code`, and drops them.
  static void dropWithoutTextForm(OwnedRedefineAttrList& rules, int32_t code,
                                  const Failures& failures);
  static FMNameValue_t transRedefineAttr2Str(const CAlarmRedefineAttr& rule);
  static int32_t sendListToFMPre(int32_t notice, const RedefineAttrList& rules);
  static int32_t sendStringToFMPre(int32_t notice, const std::string& text);

  static ACE_Thread_Mutex m_instMutex;
  static Singleton<CAlarmRedefineMgr> m_Instance;

  RW_Lock m_lock;  // Guards the table and all members below.
  CAlarmRedefineTableOperator m_table;
  int32_t m_highestId = 0;  // Of those given out.
  bool m_highestIdKnown = false;
  int32_t m_iRuleMaxNum = 0;
  std::list<SProcInfo> m_forwardProcesses;
};

}  // namespace Zovoru
