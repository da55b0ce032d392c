// The stored redefinition rules. Each change is one transaction that includes the rules' relation
// rows, and a rule that fails in it is left as it was while the others go on.
//
// It holds no state. A read takes several statements, so the caller keeps changes from overlapping
// other calls.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "platform/alarm/redefine_attr.h"
#include "platform/base/export.h"
#include "platform/sql/connection.h"

namespace Zovoru {

// A rule with the client function that owns it.
struct OwnedRedefineAttr {
  CAlarmRedefineAttr Rule{};
  std::string FuncID{};
};

using OwnedRedefineAttrList = std::list<OwnedRedefineAttr>;
using RedefineAttrsById = std::map<int32_t, CAlarmRedefineAttr>;

class ZOVORU_PLATFORM_API CAlarmRedefineTableOperator {
 public:
  // 0 when there is no rule.
  [[nodiscard]] int32_t getMaxRuleID(int32_t& id) const;
  [[nodiscard]] int32_t getRuleNum(int32_t& count) const;

  // These replace `rules`, in the order of kind and then id. After a failure it is as it was.
  [[nodiscard]] int32_t getAllAttr(RedefineAttrList& rules) const;
  [[nodiscard]] int32_t getAttrsOfKind(AlarmInfo_t kind, RedefineAttrList& rules) const;

  // What is stored under the ids of the rules.
  [[nodiscard]] int32_t getStoredForms(const RedefineAttrList& rules,
                                       RedefineAttrsById& stored) const;

  // Moves the rules whose ids are not stored to `missing`.
  [[nodiscard]] int32_t checkExist(RedefineAttrList& rules, RedefineAttrList& missing) const;

  // Two rules of one kind conflict when they can apply to the same object. Moves to `conflicting`
  // each rule that conflicts with a stored rule, whose id it appends, or with an earlier one that
  // stays. When `rewriting`, a rule is not compared with its own stored form.
  [[nodiscard]] int32_t checkConflict(bool rewriting, OwnedRedefineAttrList& rules,
                                      RedefineAttrList& conflicting,
                                      std::list<int32_t>& storedIds) const;

  // What a change also writes in its transaction, given the rules that it has changed. An
  // SAException from it undoes the whole change. Throws SAException.
  using FollowUp = std::function<void(SAConnection& db, const RedefineAttrList& changed)>;

  // These leave in `rules` those that they carried out, and return the others. The second replaces
  // what is stored under the rules' ids.
  [[nodiscard]] RedefineAttrList addAlarmRedefineAttr(OwnedRedefineAttrList& rules,
                                                      const FollowUp& alsoDo = {}) const;
  [[nodiscard]] RedefineAttrList modifyAlarmRedefineAttr(OwnedRedefineAttrList& rules,
                                                         const FollowUp& alsoDo = {}) const;
  // Goes by the ids alone. A rule that is not stored fails with NothingToDelete.
  [[nodiscard]] FailedRedefineAttrs delAlarmRedefineAttr(RedefineAttrList& rules,
                                                         const FollowUp& alsoDo = {}) const;

  // Takes the FDN and those below it out of all rules, and deletes the rules that then apply
  // nowhere, which replace `deleted`, without their NEs. All or nothing.
  [[nodiscard]] int32_t delByNE(const std::string& fdn, RedefineAttrList& deleted,
                                const FollowUp& alsoDo = {}) const;

  // The stored rules that rename their kinds, without their NEs, on the caller's connection.
  // Throws SAException.
  static RedefineAttrList readRenamingRules(SAConnection& db);
};

}  // namespace Zovoru
