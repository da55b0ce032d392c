// Adding and modifying a template.
#include "platform/host/catalogue.h"
#include "src/fm/alarm_records/user_template_support.h"

namespace Zovoru {

using namespace UserTemplate;

namespace {

// The greatest length still accepted: 10 * 1024 * 1024 - 1 = 10485759 bytes.
constexpr size_t kMaxContentBytes = size_t{10} * 1024 * 1024 - 1;
// Bytes, not characters: a name whose characters take three bytes each may have 40 of them.
constexpr size_t kMaxNameBytes = 120;
constexpr size_t kMaxAlarms = 2000;
constexpr size_t kMaxNETypes = 1000;
constexpr size_t kMaxMemoBytes = 300;

// A template that selects only some objects must not pass for the one that shows them all.
bool posesAsAllObjects(const InnerTemplateInfo_t& added) {
  // Without alarms and NE types the template is not narrowed to some objects, so it may bear the
  // reserved name.
  if (added.alarms.empty() && added.neTypes.empty()) return false;
  const std::string allObjects = ZeltGetResString("Template_All_Objects");
  // A text that cannot be read is only logged. A name that is not empty then differs from it and
  // is accepted.
  if (allObjects.empty()) {
    traceError("CUserTemplateLogImpl::AddUserTemplate read TEMPLATE_ALL_OBJECTS filed");
  }
  if (added.key.name != allObjects) return false;
  traceError("CUserTemplateLogImpl::AddUserTemplate template name is: %s", added.key.name);
  return true;
}

// The first limit exceeded decides the result, and the codes differ: content gives
// TemplateContentSize, the memo InvalidInput, the others Fail. The limits themselves are still
// allowed, so a name of 120 bytes passes and one of 121 does not. Empty content is refused.
int32_t checkSizes(const InnerTemplateInfo_t& added) {
  const size_t length = added.content.size();
  traceInfo("CUserTemplateLogImpl::AddUserTemplate content.length is: %d", length);
  if (length == 0 || length > kMaxContentBytes) {
    traceInfo("CUserTemplateLogImpl::AddUserTemplate template content.length is: %d", length);
    return Result::TemplateContentSize;
  }
  if (const size_t size = added.key.name.size(); size > kMaxNameBytes) {
    traceError("CUserTemplateLogImpl::AddUserTemplate template name.length is: %d", size);
    return Result::Fail;
  }
  if (const size_t size = added.alarms.size(); size > kMaxAlarms) {
    traceError("CUserTemplateLogImpl::AddUserTemplate template alarm Num is: %d", size);
    return Result::Fail;
  }
  if (const size_t size = added.neTypes.size(); size > kMaxNETypes) {
    traceError("CUserTemplateLogImpl::AddUserTemplate template netype Num is: %d", size);
    return Result::Fail;
  }
  if (const size_t size = added.memo.size(); size > kMaxMemoBytes) {
    traceInfo("CUserTemplateLogImpl::addUserTemplate  template memo.size(): %d is over 300 Byte",
              size);
    return Result::InvalidInput;
  }
  return Result::Ok;
}

void insertTemplate(SAConnection& db, const std::string& table, int32_t ownerId,
                    const InnerTemplateInfo_t& added) {
  // The insert names no columns, so the placeholders must follow the column order of the table,
  // and the values below must follow the placeholders. A new column in the table would need a
  // change here.
  const std::string insert =
      fmt::sprintf("insert into %s values(:userId, :name, :type,:content,:isShared, :memo)", table);
  traceInfo("CUserTemplateLogImpl::AddUserTemplate insert sql: %s.", insert);
  executeSql(db, insert, ownerId, added.key.name, added.type, Clob{added.content}, added.isShared,
             added.memo);
}

}  // namespace

// The checks that need no database come first, so bad input is refused before runChange starts.
// The new template belongs to the caller; an owner name in the key is not consulted.
int32_t CUserTemplateLogImpl::AddUserTemplate(const ClientOPInfo_t& client,
                                              const InnerTemplateInfo_t& added) {
  constexpr const char* kOperation = "CUserTemplateLogImpl::AddUserTemplate";
  const FunctionTrace trace(kOperation);
  if (posesAsAllObjects(added)) return Result::Fail;
  if (const int32_t sizes = checkSizes(added); sizes != Result::Ok) return sizes;

  return runChange(kOperation, Result::WriteFailed, [&](SAConnection& db) {
    if (const int32_t room = checkRoomFor(client, added, db); room != Result::Ok) return room;
    insertTemplate(db, tableName(), client.UserID, added);
    // A template with no flag set gets no row in the flag table.
    if (added.autoLoad == 0 && added.autoOpen == 0 && added.addition == 0) return Result::Ok;
    const Flags flags{added.autoLoad, added.autoOpen, static_cast<int16_t>(added.addition)};
    return storeFlags(client.UserID, flags, {client.UserID, added.key.name}, added.type, db);
  });
}

// The name is checked first, so a duplicate is reported as TemplateExists even when the user has
// also reached a limit. The window limit matters only if the new template is to open, and the
// total is counted last.
int32_t CUserTemplateLogImpl::checkRoomFor(const ClientOPInfo_t& client,
                                           const InnerTemplateInfo_t& added,
                                           SAConnection& db) const {
  const int32_t existence = isExistTemplate({client.UserID, added.key.name}, db);
  // NoSuchTemplate is the one good answer here; a failed query stops the addition just as an
  // existing name does.
  if (existence != Result::NoSuchTemplate) return existence;
  const int32_t window = added.autoOpen == 1 ? isAutoOpenNumOverLimit(client, db) : Result::Ok;
  return window == Result::Ok ? isTemplateNumOverLimit(client, db) : window;
}

// Replaces a template's contents and the caller's flags on it. The flags go under client.UserID,
// so a caller who changes another user's template sets his own flags, not the owner's. The rows of
// other users change only where the template stops being shared or changes its type.
int32_t CUserTemplateLogImpl::ModifyUserTemplate(const ClientOPInfo_t& client, int8_t type,
                                                 int8_t autoLoad, int8_t autoOpen, int8_t isShared,
                                                 const templateName_t& key,
                                                 const std::string& content, int32_t addition,
                                                 const std::string& memo) {
  constexpr const char* kOperation = "CUserTemplateLogImpl::ModifyUserTemplate";
  constexpr const char* kUpdate =
      "update %s set type = :typeHolder, content = :contentHolder, isShared = :isSharedHolder, "
      "memo = :memoHolder where userId = :userIdHolder and name = :nameHolder";
  constexpr const char* kDropOwnFlags =
      "delete from  %s  where userid = :useridHoler and ownerid = :owneridHolder and name = "
      ":nameHolder";
  const FunctionTrace trace(kOperation);
  traceError("CUserTemplateLogImpl::ModifyUserTemplate  content.length is: %d", content.size());
  if (!canLookUpUsers(kOperation)) return Result::Fail;
  const TemplateId id = TemplateId::of(key);
  if (!mayChange(kOperation, client, id.ownerId)) return Result::NoRight;

  return runChange(kOperation, Result::WriteFailed, [&](SAConnection& db) {
    // Must precede the writes: it compares with the flags that the caller holds now, and that row
    // is deleted further down.
    const int32_t room = checkRoomToOpen(client, id, autoOpen, db);
    if (room != Result::Ok) return room;
    if (executeSql(db, fmt::sprintf(kUpdate, tableName()), type, Clob{content}, isShared, memo,
                   id.ownerId, id.name) == 0) {
      traceInfo("CUserTemplateLogImpl::ModifyUserTemplate,update rowCount<=0 .");
      return Result::NoSuchTemplate;
    }
    // Once a template is private, flags that other users hold on it have no purpose. Any failure
    // here is reported as WriteFailed, whatever its own code.
    if (isShared == 0 && dropOtherUsersFlags(id, db) != Result::Ok) return Result::WriteFailed;
    if (const int32_t retyped = retypeFlagRows(id, type, client.UserID, db);
        retyped != Result::Ok) {
      return retyped;
    }
    // storeFlags inserts and does not update, so the caller's old row has to go first, or he would
    // have two for one template.
    executeSql(db, fmt::sprintf(kDropOwnFlags, m_attrTable), client.UserID, id.ownerId, id.name);
    const Flags flags{autoLoad, autoOpen, static_cast<int16_t>(addition)};
    return storeFlags(client.UserID, flags, id, type, db);
  });
}

// A template that opens already has its window.
int32_t CUserTemplateLogImpl::checkRoomToOpen(const ClientOPInfo_t& client, const TemplateId& id,
                                              int8_t autoOpen, SAConnection& db) const {
  // Stays empty if the caller has no flags on the template. That alone is no obstacle: if the read
  // itself gave Ok, he counts as not opening it yet.
  std::optional<Flags> held;
  const int32_t read = GetUserSpecifiedTemplateAttr(client.UserID, id, held, db);
  if (!held) {
    traceError("CUserTemplateLogImpl::ModifyUserTemplate, GetUserSpecifiedTemplateAttr fail !");
  }
  if (read != Result::Ok) return read;
  // With all windows taken, a template that opens already can still be saved with autoOpen 1,
  // while one that goes from 0 to 1 is refused.
  const bool turnsOn = autoOpen == 1 && held.value_or(Flags{}).autoOpen == 0;
  return turnsOn ? isAutoOpenNumOverLimit(client, db) : Result::Ok;
}

// Every user's flags on a template follow its type. A user for whom it was the default of its old
// type keeps the default that he already has of the new one, since a type has one default.
int32_t CUserTemplateLogImpl::retypeFlagRows(const TemplateId& id, int8_t type, int32_t callerId,
                                             SAConnection& db) const {
  // The last term leaves out rows that already have the type, so the row count tells whether
  // anything changed; with none changed, no default can clash.
  constexpr const char* kRetype =
      "update %s set type = :typeHolder where ownerid = :owneridHolder and name = :nameHolder and "
      "type <> :typeHolder2";
  // Suppose template A goes from type 1 to type 2, and user 8 has A as default and B as his
  // default of type 2: A loses autoLoad and B stays. The last two terms keep a row from finding
  // itself as the other default. The caller is left out because storeFlags settles his defaults
  // the opposite way, in favour of the template being saved.
  constexpr const char* kYieldDefault =
      "update %s set autoLoad = 0 where ownerid = :owneridHolder and name = :nameHolder and "
      "autoLoad = 1 and userid <> :useridHolder and exists (select 1 from %s other where "
      "other.userid = %s.userid and other.type = :typeHolder and other.autoLoad = 1 and "
      "(other.ownerid <> :owneridHolder2 or other.name <> :nameHolder2))";
  if (executeSql(db, fmt::sprintf(kRetype, m_attrTable), type, id.ownerId, id.name, type) == 0) {
    return Result::Ok;
  }
  if (executeSql(db, fmt::sprintf(kYieldDefault, m_attrTable, m_attrTable, m_attrTable), id.ownerId,
                 id.name, callerId, type, id.ownerId, id.name) > 0) {
    dropRowsWithoutFlags(callerId, db);
  }
  return Result::Ok;
}

// Writes a new flag row. A default takes the place of the type's other default.
int32_t CUserTemplateLogImpl::storeFlags(int32_t userId, const Flags& flags, const TemplateId& id,
                                         int8_t type, SAConnection& db) const {
  // The old default has to be cleared before the insert, since clearing by user and type
  // afterwards would hit the new row too. If user 7 has A as default of type 2 and stores B with
  // autoLoad 1, A gives way and B becomes the default. If clearing fails, nothing is inserted, so
  // two defaults cannot arise.
  if (flags.autoLoad == 1) {
    const int32_t cleared = modifyDefaultTemplateToNotDefault(userId, type, db);
    if (cleared != Result::Ok) return cleared;
    dropRowsWithoutFlags(userId, db);
  }
  return insertIntoTemplateAttr(db, userId, flags, id, type);
}

}  // namespace Zovoru
