// Writes and reads the rows of one kind of filter rule. Shield rules and northbound rules share the
// tables, and an object never touches the rules of the other kind.
//
// It holds no rule and takes no lock; CAlmFiltRuleMgrBase makes the writers take turns. An
// operation that is given a connection neither begins nor ends a transaction, and undoes nothing
// when it fails.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fm/export.h"
#include "fm/filter_rule.h"
#include "platform/sql/sql_text.h"

namespace Zovoru {

class SAConnection;
struct RuleRows;

using RuleIdSet = std::set<int32_t>;

class ZOVORU_FM_API QzFMAlarmShieldPO {
 public:
  // In characters of the escaped text. A longer memo is stored cut.
  static constexpr size_t kMaxMemoLength = 300;

  QzFMAlarmShieldPO();

  // Comes before any other call. Always Ok.
  int32_t init(bool northbound);

  // 0 when none can be had.
  int32_t getRuleId() const;

  // The work table holds the NE sources of these rules and no others.
  [[nodiscard]] int32_t addAlarmShieldAttr(SAConnection& db, const QzFMAlarmShieldAttrList& rules,
                                           const std::string& workTable, uint32_t& failed) const;
  [[nodiscard]] int32_t addAlarmShieldAttr(SAConnection& db, const QzFMAlarmShieldAttr& rule,
                                           const std::string& workTable) const;
  [[nodiscard]] int32_t updataAlarmShieldAttr(SAConnection& db, const QzFMAlarmShieldAttr& rule,
                                              const std::string& workTable) const;

  // Goes by the id alone.
  [[nodiscard]] int32_t delAlarmShieldAttr(SAConnection& db, const QzFMAlarmShieldAttr& rule) const;

  // Appends the rules with these ids, or all for no id, in ascending order. Their conditions are
  // the activity, the memo, the others as they were written, and the NE sources. A rule without an
  // NE source gets all NE types, also in the table. After a failure only whole rules are appended.
  [[nodiscard]] int32_t getFilterCond(QzFMAlarmShieldAttrList& rules, const RuleIdSet& ids) const;
  // Traces each rule whose text does not read, unless told to pass over them quietly.
  [[nodiscard]] int32_t getFilterCond(SAConnection& db, QzFMAlarmShieldAttrList& rules,
                                      const RuleIdSet& ids, bool traceUnreadable = true) const;

  // The ids of all stored rules of this kind.
  [[nodiscard]] int32_t getStoredIds(SAConnection& db, RuleIdSet& ids) const;

  // Sorts the rules that name the object, or one below it, into those that have no other NE source
  // and those that have.
  [[nodiscard]] int32_t getDelIDAndUpdateRules(SAConnection& db, const std::string& fdn,
                                               RuleIdSet& deleteIds, RuleIdSet& updateIds) const;

  // Deletes the former, which it reports by their ids alone, and takes the object out of the
  // latter.
  [[nodiscard]] int32_t delMO(SAConnection& db, const std::string& fdn, const RuleIdSet& deleteIds,
                              const RuleIdSet& updateIds, QzFMAlarmShieldAttrList& deleted) const;

  // Takes the marker of all NEs out of the rule's NE and FDN sources.
  [[nodiscard]] int32_t dropAllObjectsMarkers(SAConnection& db, int32_t id) const;

 private:
  static constexpr int32_t kPreFetchRows = 200;

  // Removes the NE sources whose rule is gone.
  int32_t CheckRules() const;

  // What the Active column adds to a rule's activity, and the SQL condition that then picks the
  // rows of this kind of rule.
  int32_t activeOffset() const;
  std::string ownKindSql() const;

  int32_t copyNESources(SAConnection& db, const std::string& workTable) const;
  int32_t insertRuleRow(SAConnection& db, const QzFMAlarmShieldAttr& rule) const;
  int32_t deleteNESources(SAConnection& db, const SACondition& rows) const;

  // These throw SAException.
  // Without their NE sources.
  std::vector<RuleRows> readRuleRows(SAConnection& db, const RuleIdSet& ids) const;
  StringList readNESources(SAConnection& db, int32_t id) const;
  RuleIdSet rulesNaming(SAConnection& db, const std::string& fdn) const;
  bool hasOtherNESource(SAConnection& db, int32_t id, const std::string& fdn) const;

  std::string m_ruleTable;
  std::string m_idTable;
  bool m_isNB = false;
};

}  // namespace Zovoru
