// Reading, writing and removing flag rows, for the changes and the flag setters alike.
#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "src/fm/alarm_records/user_template_support.h"

namespace Zovoru {

using namespace UserTemplate;

namespace {

// The users who hold a flag row on the template, without its owner and the administrators.
std::set<int32_t> ordinaryHolders(SAConnection& db, const std::string& table,
                                  const TemplateId& id) {
  // Only the table name is put into the text, as a name cannot be a bound parameter. The owner and
  // the template name are bound.
  constexpr const char* kSelect =
      "select userid from %s where ownerid = :owneridHolder and name = :nameHolder";
  SACommand select(db, fmt::sprintf(kSelect, table));
  executeListing(select, id.ownerId, id.name);
  std::set<int32_t> users;
  while (select.FetchNext()) users.insert(select.Field(1).asLong());
  users.erase(id.ownerId);
  // Needs g_UserMaintain to turn ids into names; DelUserTemplateAttr calls canLookUpUsers before
  // it comes here.
  std::erase_if(users, [](int32_t user) {
    return CFMCallSMImpl::instance()->isInAdmins(g_UserMaintain->GetUserNameA(user));
  });
  return users;
}

// Identifies one flag row: the user who holds it, and the owner and name of the template it is
// for.
struct RowKey {
  int32_t userId = 0;
  int32_t ownerId = 0;
  std::string name{};

  // Gives std::set its order, comparing user, owner and name in that sequence.
  auto operator<=>(const RowKey&) const = default;
};

// Reads three neighbouring columns, so a select used with it must list userid, ownerid and name in
// this order. With first = 1 they are columns 1 to 3, and the type follows in column 4.
RowKey readKey(const SACommand& row, int first) {
  return {row.Field(first).asLong(), row.Field(first + 1).asLong(),
          row.Field(first + 2).asString()};
}

// Gives each row whose type is not its template's the template's type. Returns the rows retyped.
std::set<RowKey> retypeStaleRows(SAConnection& db, const std::string& attrTable,
                                 const std::string& table) {
  // The owner of a template is userId in the template table but ownerid in the flag table. A flag
  // row without a matching template falls out of the join and is left alone.
  constexpr const char* kSelect =
      "select a.userid, a.ownerid, a.name, t.type from %s a, %s t where t.userId = a.ownerid and "
      "t.name = a.name and t.type <> a.type";
  constexpr const char* kRetype =
      "update %s set type = :typeHolder where userid = :useridHolder and ownerid = :owneridHolder "
      "and name = :nameHolder";
  // The select is read to its end before the first update, so that the rows it runs over do not
  // change under it.
  std::vector<std::pair<RowKey, int16_t>> stale;
  SACommand select(db, fmt::sprintf(kSelect, attrTable, table));
  executeListing(select);
  while (select.FetchNext()) stale.emplace_back(readKey(select, 1), select.Field(4).asShort());
  SACommand retype(db, fmt::sprintf(kRetype, attrTable));
  std::set<RowKey> retyped;
  for (auto& [key, type] : stale) {
    // The values follow the order of the placeholders in kRetype: the type first, then the key.
    retype.Execute(type, key.userId, key.ownerId, key.name);
    // The key is moved only after its last use in the update.
    retyped.insert(std::move(key));
  }
  return retyped;
}

// Of the defaults that a user holds of one type, the row that was in step keeps it, since that is
// the default that he saw; failing that, the first by owner id and name. Returns the number
// cleared.
int32_t keepOneDefaultOfEachType(SAConnection& db, const std::string& attrTable,
                                 const std::set<RowKey>& retyped) {
  // Finds only defaults that have a rival: another default of the same user and type. Sorting by
  // user and type keeps rivals together for the grouping below; owner id and name settle which row
  // comes first in a group.
  constexpr const char* kSelect =
      "select userid, ownerid, name, type from %s a where autoLoad = 1 and exists (select 1 from "
      "%s o where o.userid = a.userid and o.type = a.type and o.autoLoad = 1 and (o.ownerid <> "
      "a.ownerid or o.name <> a.name)) order by userid, type, ownerid, name";
  constexpr const char* kClear =
      "update %s set autoLoad = 0 where userid = :useridHolder and ownerid = :owneridHolder and "
      "name = :nameHolder";
  std::vector<std::vector<RowKey>> groups;
  std::pair<int32_t, int16_t> group{};
  SACommand select(db, fmt::sprintf(kSelect, attrTable, attrTable));
  executeListing(select);
  while (select.FetchNext()) {
    RowKey key = readKey(select, 1);
    const std::pair<int32_t, int16_t> of{key.userId, select.Field(4).asShort()};
    // A new group starts when the user or the type changes. The test for empty is needed because
    // group starts as 0 and 0, which a first row could equal.
    if (groups.empty() || of != group) groups.emplace_back();
    group = of;
    groups.back().push_back(std::move(key));
  }
  SACommand clear(db, fmt::sprintf(kClear, attrTable));
  int32_t cleared = 0;
  for (const std::vector<RowKey>& defaults : groups) {
    // Suppose user 7 holds two defaults of one type, (3, "a"), which was just retyped, and (5,
    // "b"), which was not. Then (5, "b") is kept, (3, "a") is cleared and the count is 1. Had both
    // been retyped, (3, "a") would stay as the first.
    const auto inStep =
        std::ranges::find_if(defaults, [&](const RowKey& key) { return !retyped.contains(key); });
    const RowKey& kept = inStep == defaults.end() ? defaults.front() : *inStep;
    for (const RowKey& key : defaults) {
      // Compares addresses, which works because kept refers to an element of this same vector.
      if (&key == &kept) continue;
      clear.Execute(key.userId, key.ownerId, key.name);
      ++cleared;
    }
  }
  return cleared;
}

}  // namespace

// Repairs the flag rows in a fixed order. Retyping comes first, because it can give a user a
// second default of one type; the second step then settles such clashes and needs the set of
// retyped rows to choose well.
int32_t CUserTemplateLogImpl::bringFlagRowsIntoStep() const {
  constexpr const char* kOperation = "CUserTemplateLogImpl::bringFlagRowsIntoStep";
  return runChange(kOperation, Result::WriteFailed, [&](SAConnection& db) {
    const std::set<RowKey> retyped = retypeStaleRows(db, m_attrTable, tableName());
    const int32_t cleared = keepOneDefaultOfEachType(db, m_attrTable, retyped);
    if (retyped.empty() && cleared == 0) return Result::Ok;
    traceInfo("%s: %d flag rows took their template's type, %d defaults gave way", kOperation,
              retyped.size(), cleared);
    // A cleared default may have been the last flag of its row. Retyping leaves the flags as they
    // are, so without a cleared default there is nothing new to drop.
    if (cleared > 0) dropRowsWithoutFlags(0, db);
    return Result::Ok;
  });
}

// A missing row is no error: the result is Ok and flags stays as the caller passed it. Pass it
// empty in order to tell the two cases apart.
int32_t CUserTemplateLogImpl::GetUserSpecifiedTemplateAttr(int32_t userId, const TemplateId& id,
                                                           std::optional<Flags>& flags,
                                                           SAConnection& db) const {
  constexpr const char* kOperation = "CUserTemplateLogImpl::GetUserSpecifiedTemplateAttr";
  constexpr const char* kSelect =
      "select autoLoad,autoOpen,addition from %s where userid = :useridHolder and ownerid = "
      ":owneridHolder and name = :nameHolder";
  return reportingErrors(kOperation, Result::SelectFailed, [&] {
    SACommand select(db, fmt::sprintf(kSelect, m_attrTable));
    select.Execute(userId, id.ownerId, id.name);
    if (select.FetchNext()) {
      // The order of the columns in kSelect must match the order of the fields in Flags.
      flags = {select.Field(1).asShort(), select.Field(2).asShort(), select.Field(3).asShort()};
    } else {
      traceError("GetUserSpecifiedTemplateAttr no records");
    }
    return Result::Ok;
  });
}

int32_t CUserTemplateLogImpl::insertIntoTemplateAttr(SAConnection& db, int32_t userId,
                                                     const Flags& flags, const TemplateId& id,
                                                     int8_t type) const {
  // Names no columns, so the values must stand in the column order of the table.
  constexpr const char* kInsert =
      "insert into %s values(:userid,:autoLoad,:autoOpen,:addition,:ownerid,:name,:type)";
  return reportingErrors("CUserTemplateLogImpl::insertIntoTemplateAttr", Result::Fail, [&] {
    executeSql(db, fmt::sprintf(kInsert, m_attrTable), userId, flags.autoLoad, flags.autoOpen,
               flags.addition, id.ownerId, id.name, type);
    return Result::Ok;
  });
}

// Clears autoLoad on the user's rows of this type, whoever owns the templates. That no row matched
// is only traced, since a user may have no flag row of the type.
int32_t CUserTemplateLogImpl::modifyDefaultTemplateToNotDefault(int32_t userId, int8_t type,
                                                                SAConnection& db) const {
  constexpr const char* kOperation = "CUserTemplateLogImpl::modifyDefaultTemplateToNotDefault";
  constexpr const char* kUpdate =
      "update %s set autoLoad = :autoLoadHolder where userid=:useridHolder and type = :typeHolder ";
  return reportingErrors(kOperation, Result::WriteFailed, [&] {
    if (executeSql(db, fmt::sprintf(kUpdate, m_attrTable), 0, userId, type) == 0) {
      traceInfo("CUserTemplateLogImpl::ModifyUserTemplate,update2 rowCount<0 .");
    }
    return Result::Ok;
  });
}

// Deletes in one of two ways. OfOtherUsers removes the rows that ordinary users hold on the
// template id; otherwise rows with no flag set go, whoever holds them, and the id matters only to
// the trace.
int32_t CUserTemplateLogImpl::DelUserTemplateAttr(const TemplateId& id, FlagRows rows,
                                                  SAConnection& db) const {
  constexpr const char* kOperation = "CUserTemplateLogImpl::DelUserTemplateAttr";
  if (!canLookUpUsers(kOperation)) return Result::Fail;
  const FunctionTrace trace(kOperation);
  return reportingErrors(kOperation, Result::SelectFailed, [&] {
    SACondition condition = "addition = 0 and autoLoad = 0 and autoOpen = 0";
    if (rows == FlagRows::OfOtherUsers) {
      const std::set<int32_t> users = ordinaryHolders(db, m_attrTable, id);
      // Nothing to remove counts as success, and isAnyOf is not asked to build a condition from an
      // empty set.
      if (users.empty()) return Result::Ok;
      // Replaces the condition on the flags, so these rows go even with flags set. For owner 3,
      // template "a" and users 7 and 9, it matches the rows of 7 and 9 on that template and spares
      // those of the owner and the administrators.
      condition = SACondition("ownerid = ? and name = ? and ", {id.ownerId, id.name}) +
                  isAnyOf("userid", users);
    }
    const SqlText remove = statementOn("delete from  %s  where %s", m_attrTable, condition);
    traceInfo("DelUserTemplateAttr,sql:%s", remove.text());
    if (executeSql(db, remove) > 0) return Result::Ok;
    traceInfo("DelUserTemplateAttr, failed, user id:%ld", id.ownerId);
    // Means that no row was deleted. Both callers below accept it: one ignores the result, the
    // other turns it into Ok.
    return Result::NoSuchTemplate;
  });
}

// Covers every user's rows. A failure is harmless: what it leaves behind goes the next time.
void CUserTemplateLogImpl::dropRowsWithoutFlags(int32_t userId, SAConnection& db) const {
  // The condition on flags does not use the id, so userId only shows up in the trace.
  std::ignore = DelUserTemplateAttr({.ownerId = userId}, FlagRows::WithoutFlags, db);
}

int32_t CUserTemplateLogImpl::dropOtherUsersFlags(const TemplateId& id, SAConnection& db) const {
  const int32_t result = DelUserTemplateAttr(id, FlagRows::OfOtherUsers, db);
  // The rows may have gone between the select and the delete, so finding none is fine. Any other
  // failure, a failed select included, is reported as WriteFailed.
  return result == Result::Ok || result == Result::NoSuchTemplate ? Result::Ok
                                                                  : Result::WriteFailed;
}

}  // namespace Zovoru
