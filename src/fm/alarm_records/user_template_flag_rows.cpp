// Reading, writing and removing flag rows, for the changes and the flag setters alike.
#include <set>
#include <tuple>

#include "src/fm/alarm_records/user_template_support.h"

namespace Zovoru {

using namespace UserTemplate;

namespace {

// The users who hold a flag row on the template, without its owner and the administrators.
std::set<int32_t> ordinaryHolders(SAConnection& db, const std::string& table,
                                  const TemplateId& id) {
  constexpr const char* kSelect =
      "select userid from %s where ownerid = :owneridHolder and name = :nameHolder";
  SACommand select(db, fmt::sprintf(kSelect, table));
  executeListing(select, id.ownerId, id.name);
  std::set<int32_t> users;
  while (select.FetchNext()) users.insert(select.Field(1).asLong());
  users.erase(id.ownerId);
  std::erase_if(users, [](int32_t user) {
    return CFMCallSMImpl::instance()->isInAdmins(g_UserMaintain->GetUserNameA(user));
  });
  return users;
}

}  // namespace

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
  constexpr const char* kInsert =
      "insert into %s values(:userid,:autoLoad,:autoOpen,:addition,:ownerid,:name,:type)";
  return reportingErrors("CUserTemplateLogImpl::insertIntoTemplateAttr", Result::Fail, [&] {
    executeSql(db, fmt::sprintf(kInsert, m_attrTable), userId, flags.autoLoad, flags.autoOpen,
               flags.addition, id.ownerId, id.name, type);
    return Result::Ok;
  });
}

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

int32_t CUserTemplateLogImpl::DelUserTemplateAttr(const TemplateId& id, FlagRows rows,
                                                  SAConnection& db) const {
  constexpr const char* kOperation = "CUserTemplateLogImpl::DelUserTemplateAttr";
  if (!canLookUpUsers(kOperation)) return Result::Fail;
  const FunctionTrace trace(kOperation);
  return reportingErrors(kOperation, Result::SelectFailed, [&] {
    SACondition condition = "addition = 0 and autoLoad = 0 and autoOpen = 0";
    if (rows == FlagRows::OfOtherUsers) {
      const std::set<int32_t> users = ordinaryHolders(db, m_attrTable, id);
      if (users.empty()) return Result::Ok;
      condition = SACondition("ownerid = ? and name = ? and ", {id.ownerId, id.name}) +
                  isAnyOf("userid", users);
    }
    const SqlText remove = statementOn("delete from  %s  where %s", m_attrTable, condition);
    traceInfo("DelUserTemplateAttr,sql:%s", remove.text());
    if (executeSql(db, remove) > 0) return Result::Ok;
    traceInfo("DelUserTemplateAttr, failed, user id:%ld", id.ownerId);
    return Result::NoSuchTemplate;
  });
}

// Covers every user's rows. A failure is harmless: what it leaves behind goes the next time.
void CUserTemplateLogImpl::dropRowsWithoutFlags(int32_t userId, SAConnection& db) const {
  std::ignore = DelUserTemplateAttr({.ownerId = userId}, FlagRows::WithoutFlags, db);
}

int32_t CUserTemplateLogImpl::dropOtherUsersFlags(const TemplateId& id, SAConnection& db) const {
  const int32_t result = DelUserTemplateAttr(id, FlagRows::OfOtherUsers, db);
  return result == Result::Ok || result == Result::NoSuchTemplate ? Result::Ok
                                                                  : Result::WriteFailed;
}

}  // namespace Zovoru
