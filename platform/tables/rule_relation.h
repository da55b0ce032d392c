// Which client function owns which rule. A rule has at most one row. The manager holds no state and
// is safe from any thread.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "platform/base/export.h"

namespace Zovoru {

class SAConnection;

// The families of rules. Each numbers its rules on its own.
namespace FuncType {
inline constexpr const char* Shield = "alm_shield";
inline constexpr const char* Redefine = "alm_redefine";
inline constexpr const char* AutoAck = "alm_confirm";
}  // namespace FuncType

struct FuncRuleRelation_t {
  int32_t RuleID = 0;
  std::string FuncType{};
  std::string FuncID{};

  bool operator==(const FuncRuleRelation_t&) const = default;
};

using FuncRuleRelationList = std::list<FuncRuleRelation_t>;

class ZOVORU_PLATFORM_API CFuncRuleRelationMgr {
 public:
  static const CFuncRuleRelationMgr* instance();

  // These work on the caller's connection, as part of its transaction, and write all rows or none.
  // Deleting goes by function type and rule id alone, and deleting nothing is a success.
  [[nodiscard]] int32_t addRecordEx(SAConnection& db, const FuncRuleRelationList& rows) const;
  [[nodiscard]] int32_t delRecordEx(SAConnection& db, const FuncRuleRelationList& rows) const;

  [[nodiscard]] int32_t addRecordEx(SAConnection& db, const FuncRuleRelation_t& row) const {
    return addRecordEx(db, FuncRuleRelationList{row});
  }
  [[nodiscard]] int32_t delRecordEx(SAConnection& db, const FuncRuleRelation_t& row) const {
    return delRecordEx(db, FuncRuleRelationList{row});
  }

  // Takes a connection of its own. A rule without a row gives RecordNotHeld.
  [[nodiscard]] int32_t queryRecordByRuleID(const std::string& funcType, int32_t ruleId,
                                            FuncRuleRelation_t& row) const;
};

}  // namespace Zovoru
