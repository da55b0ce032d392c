// The four flag setters, and the rules that they keep.
#include "src/fm/alarm_records/user_template_support.h"

namespace Zovoru {

namespace UserTemplate {

struct FlagChange {
  const ClientOPInfo_t& client;
  TemplateId id;
  int8_t type;
  int8_t value;
  std::optional<Flags> row{};  // What the caller holds before the change.

  Flags held() const { return row.value_or(Flags{}); }
};

}  // namespace UserTemplate

using namespace UserTemplate;

namespace {

// Only one template on a board holds the first value. The one that loses it gets the second.
constexpr int8_t kExclusiveAddition = 3;
constexpr int8_t kPlainAddition = 1;

bool isOnOrOff(int8_t value) { return value == 0 || value == 1; }

bool isBoardFull(SAConnection& db, const std::string& attrTable, int32_t userId, int32_t maximum) {
  constexpr const char* kCount = "select count(*) from %s where addition > %d and userid = %d";
  const int32_t count = selectNumber(db, fmt::sprintf(kCount, attrTable, 0, userId));
  if (count + 1 < maximum) return false;
  traceDebug("SetUserTemplateAdditionAttr, TemplateCount is out of limited:%d", count);
  return true;
}

void releaseExclusiveAddition(SAConnection& db, const std::string& attrTable, int32_t userId) {
  constexpr const char* kUpdate =
      "update %s set addition = :additionHolder where addition = :addHolder and userid = "
      ":useridHolder";
  executeSql(db, fmt::sprintf(kUpdate, attrTable), kPlainAddition, kExclusiveAddition, userId);
}

}  // namespace

int32_t CUserTemplateLogImpl::SetUserTemplateAutoLoadAttr(const ClientOPInfo_t& client, int8_t type,
                                                          const templateName_t& key, int8_t value) {
  constexpr const char* kOperation = "CUserTemplateLogImpl::SetUserTemplateAutoLoadAttr";
  if (!canLookUpUsers(kOperation)) return Result::Fail;
  if (!isOnOrOff(value)) {
    traceDebug("SetUserTemplateAutoLoadAttr, value is invalid value=%d", value);
    return Result::InvalidInput;
  }
  const TemplateId id = TemplateId::of(key);
  return runChange(kOperation, Result::WriteFailed, [&](SAConnection& db) {
    int8_t own = type;
    const int32_t existence = isExistTemplate(id, db, &own);
    if (existence != Result::TemplateExists) return existence;
    return changeFlag({client, id, own, value}, &CUserTemplateLogImpl::writeAutoLoad, db);
  });
}

int32_t CUserTemplateLogImpl::writeAutoLoad(const FlagChange& change, SAConnection& db) const {
  const int32_t userId = change.client.UserID;
  if (change.held().autoLoad == change.value) return Result::Ok;
  if (change.value == 1) {
    const int32_t cleared = modifyDefaultTemplateToNotDefault(userId, change.type, db);
    if (cleared != Result::Ok) return cleared;
  }
  const int32_t result = writeFlag(change, "autoLoad = :autoLoadHolder", {.autoLoad = 1}, db);
  if (result == Result::NoSuchTemplate) {
    traceError("SetUserTemplateAutoLoadAttr, update3 UserID=%d", userId);
  }
  if (result == Result::Ok && change.value == 0) dropRowsWithoutFlags(userId, db);
  return result;
}

int32_t CUserTemplateLogImpl::SetUserTemplateAutoOpenAttr(const ClientOPInfo_t& client, int8_t type,
                                                          const templateName_t& key, int8_t value) {
  constexpr const char* kOperation = "CUserTemplateLogImpl::SetUserTemplateAutoOpenAttr";
  const FunctionTrace trace(kOperation);
  if (!canLookUpUsers(kOperation)) return Result::Fail;
  if (!isOnOrOff(value)) {
    traceDebug("SetUserTemplateAutoOpenAttr, value is invalid value=%d", value);
    return Result::InvalidInput;
  }
  const TemplateId id = TemplateId::of(key);
  return runChange(kOperation, Result::WriteFailed, [&](SAConnection& db) {
    int8_t own = type;
    const int32_t existence = isExistTemplate(id, db, &own);
    if (existence != Result::TemplateExists) {
      traceInfo("CUserTemplateLogImpl::SetUserTemplateAutoOpenAttr is not exist, templateName: %s",
                id.name);
      return existence;
    }
    return changeFlag({client, id, own, value}, &CUserTemplateLogImpl::writeAutoOpen, db);
  });
}

int32_t CUserTemplateLogImpl::writeAutoOpen(const FlagChange& change, SAConnection& db) const {
  const int32_t userId = change.client.UserID;
  if (change.held().autoOpen == change.value) return Result::Ok;
  if (change.value == 1) {
    const int32_t room = isAutoOpenNumOverLimit(change.client, db);
    if (room != Result::Ok) return room;
  }
  const int32_t result = writeFlag(change, "autoOpen = :autoOpenHolder", {.autoOpen = 1}, db);
  if (result == Result::NoSuchTemplate) {
    traceInfo("Set user common template failed, specified template not exist, user id:%d", userId);
  }
  if (result == Result::Ok && change.value == 0) dropRowsWithoutFlags(userId, db);
  return result;
}

int32_t CUserTemplateLogImpl::SetUserTemplateAdditionAttr(const ClientOPInfo_t& client, int8_t type,
                                                          const templateName_t& key, int8_t value) {
  constexpr const char* kOperation = "CUserTemplateLogImpl::SetUserTemplateAdditionAttr";
  const FunctionTrace trace(kOperation);
  if (!canLookUpUsers(kOperation)) return Result::Fail;
  const TemplateId id = TemplateId::of(key);
  return runChange(kOperation, Result::WriteFailed, [&](SAConnection& db) {
    const int32_t existence = isExistTemplate(id, type, db);
    if (existence != Result::TemplateExists) return existence;
    return changeFlag({client, id, type, value}, &CUserTemplateLogImpl::writeAddition, db);
  });
}

int32_t CUserTemplateLogImpl::writeAddition(const FlagChange& change, SAConnection& db) const {
  const int32_t userId = change.client.UserID;
  const bool joins = change.value > 0 && change.held().addition <= 0;
  if (joins && isBoardFull(db, m_attrTable, userId, m_maxTemplatesOnBoard)) {
    return Result::BoardFull;
  }
  if (change.value == kExclusiveAddition) releaseExclusiveAddition(db, m_attrTable, userId);
  const int32_t result =
      writeFlag(change, "addition = :additionHolder", {.addition = change.value}, db);
  if (result == Result::Ok && (change.row || change.value <= 0)) dropRowsWithoutFlags(userId, db);
  return result;
}

int32_t CUserTemplateLogImpl::changeFlag(FlagChange change, FlagWriter write,
                                         SAConnection& db) const {
  const int32_t read =
      GetUserSpecifiedTemplateAttr(change.client.UserID, change.id, change.row, db);
  if (read != Result::Ok) return read;
  if (!change.row && change.value == 0) return Result::Ok;  // Clearing nothing needs no right.
  const int32_t right = IsTemplatePermitted(change.client, change.id, db);
  return right == Result::Ok ? (this->*write)(change, db) : right;
}

// A flag row is known by its user and template alone. Its type is the template's, which a row
// written before the template changed type may not yet show, and that must not keep a user from his
// own flags. NoSuchTemplate when the row has gone, which also rolls back what the setter has done
// to the caller's other rows.
int32_t CUserTemplateLogImpl::writeFlag(const FlagChange& change, const char* assignment,
                                        const Flags& newRow, SAConnection& db) const {
  constexpr const char* kUpdate =
      "update %s set %s, type = :typeHolder where userid = :useridHolder "
      "and ownerid = :owneridHolder and name = :nameHolder";
  const int32_t userId = change.client.UserID;
  if (!change.row) return insertIntoTemplateAttr(db, userId, newRow, change.id, change.type);
  const int64_t rows = executeSql(db, fmt::sprintf(kUpdate, m_attrTable, assignment), change.value,
                                  change.type, userId, change.id.ownerId, change.id.name);
  return rows > 0 ? Result::Ok : Result::NoSuchTemplate;
}

int32_t CUserTemplateLogImpl::SetUserTemplateSharedAttr(const ClientOPInfo_t& client,
                                                        int8_t /*type*/, const templateName_t& key,
                                                        int8_t value) {
  constexpr const char* kOperation = "CUserTemplateLogImpl::SetUserTemplateSharedAttr";
  constexpr const char* kUpdate =
      "update %s set isShared = :isSharedHolder where userId = :userIdHolder and name = "
      ":nameHolder";
  const FunctionTrace trace(kOperation);
  if (!canLookUpUsers(kOperation)) return Result::Fail;
  if (!isOnOrOff(value)) {
    traceDebug("SetUserTemplateSharedAttr, type is invalid type=%d", value);
    return Result::InvalidInput;
  }
  const TemplateId id = TemplateId::of(key);
  if (!mayChange(kOperation, client, id.ownerId)) return Result::NoRight;
  traceInfo("CUserTemplateLogImpl:setshare:name:%s,ownerid:%d,share:%c", id.name, id.ownerId,
            '0' + value);

  return runChange(kOperation, Result::WriteFailed, [&](SAConnection& db) {
    const int64_t rows =
        executeSql(db, fmt::sprintf(kUpdate, tableName()), value, id.ownerId, id.name);
    if (rows == 0) {
      traceError("SetUserTemplateSharedAttr, rowCount=%d, UserID=%d.", rows, client.UserID);
      return Result::NoSuchTemplate;
    }
    return value == 0 ? dropOtherUsersFlags(id, db) : Result::Ok;
  });
}

}  // namespace Zovoru
