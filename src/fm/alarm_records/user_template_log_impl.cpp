// Setting up, and the checks that precede a change.
#include "fm/user_template_log_impl.h"

#include "platform/host/system_attributes.h"
#include "src/fm/alarm_records/user_template_support.h"

namespace Zovoru {

using namespace UserTemplate;

namespace {

// Counted per owner. Flags that a user sets on other people's templates do not use up this number.
constexpr int32_t kMaxTemplatesPerUser = 200;

}  // namespace

CUserTemplateLogImpl::CUserTemplateLogImpl() {
  const FunctionTrace trace("CUserTemplateLogImpl::CUserTemplateLogImpl");
}

CUserTemplateLogImpl::~CUserTemplateLogImpl() {
  const FunctionTrace trace("CUserTemplateLogImpl::~CUserTemplateLogImpl");
}

// The flag table's name is fixed here, while the template table's name comes from the caller. The
// board-wide maximum is read from the settings once, at this point, so a later change of the
// setting has no effect until InitTemplate runs again.
int32_t CUserTemplateLogImpl::InitTemplate(const std::string& table, int32_t capacity) {
  m_attrTable = "tbl_user_template_attr";
  m_maxTemplatesOnBoard = CZeltSettingOP::instance()->getMaxTemplateNumOnBoard();
  return Init(table, capacity);
}

// Never answers Ok: a found row gives TemplateExists and a missing one NoSuchTemplate. Callers
// must compare with the answer they need and treat anything else as a reason to stop, which also
// covers a failed query. A caller that does not want the type may pass null.
int32_t CUserTemplateLogImpl::isExistTemplate(const TemplateId& id, SAConnection& db,
                                              int8_t* type) const {
  constexpr const char* kSelect =
      "select userId,type from %s where userId = :userIdHolder and name = :nameHolder";
  return reportingErrors("CUserTemplateLogImpl::isExistTemplate", Result::SelectFailed, [&] {
    SACommand select(db, fmt::sprintf(kSelect, tableName()));
    select.Execute(id.ownerId, id.name);
    const bool exists = select.FetchNext();
    // Fields count from 1, so the type is the second one. Without a row *type keeps its old value,
    // and the caller may read it only after TemplateExists.
    if (exists && type) *type = static_cast<int8_t>(select.Field(2).asShort());
    traceInfo(
        "CUserTemplateLogImpl::isExistTemplate, specified template %s, ownerId:%d, templateName: "
        "%s",
        exists ? "exist" : "not exist", id.ownerId, id.name);
    return exists ? Result::TemplateExists : Result::NoSuchTemplate;
  });
}

// A template of the right owner and name but of another type counts as missing here, unlike in the
// overload above.
int32_t CUserTemplateLogImpl::isExistTemplate(const TemplateId& id, int8_t type,
                                              SAConnection& db) const {
  constexpr const char* kSelect =
      "select userId from %s where userId = :userIdHolder and name = :nameHolder and type = "
      ":typeHolder";
  return reportingErrors("CUserTemplateLogImpl::isExistTemplate", Result::SelectFailed, [&] {
    SACommand select(db, fmt::sprintf(kSelect, tableName()));
    select.Execute(id.ownerId, id.name, type);
    const bool exists = select.FetchNext();
    traceInfo(
        "CUserTemplateLogImpl::isExistTemplate, specified template %s, ownerId: %d, templateName: "
        "%s, type: %d",
        exists ? "exist" : "not exist", id.ownerId, id.name, type);
    return exists ? Result::TemplateExists : Result::NoSuchTemplate;
  });
}

// Tells whether the caller may use a template, not whether it exists: a missing one gives Ok. For
// example, user 5 asking for a private template of user 7 gets NoRight unless he is a super user,
// but Ok if user 7 has no template of that name.
int32_t CUserTemplateLogImpl::IsTemplatePermitted(const ClientOPInfo_t& client,
                                                  const TemplateId& id, SAConnection& db) const {
  constexpr const char* kOperation = "CUserTemplateLogImpl::IsTemplatePermitted";
  constexpr const char* kSelect =
      "select isShared from %s where userId = :userIdHolder and name = :nameHolder";
  const FunctionTrace trace(kOperation);
  // An owner needs no query, so his right does not depend on the database answering.
  if (id.ownerId == client.UserID) return Result::Ok;
  return reportingErrors(kOperation, Result::SelectFailed, [&] {
    SACommand select(db, fmt::sprintf(kSelect, tableName()));
    select.Execute(id.ownerId, id.name);
    const bool exists = select.FetchNext();
    if (exists && (select.Field(1).asLong() != 0 || isSuperUser(client))) return Result::Ok;
    const int32_t result = exists ? Result::NoRight : Result::Ok;
    traceInfo("CUserTemplateLogImpl::IsTemplatePermitted, ret=%d", result);
    return result;
  });
}

int32_t CUserTemplateLogImpl::isTemplateNumOverLimit(const ClientOPInfo_t& client,
                                                     SAConnection& db) const {
  constexpr const char* kCount = "select count(*) from %s where userId = %d";
  return reportingErrors("CUserTemplateLogImpl::isTemplateNumOverLimit", Result::SelectFailed, [&] {
    const int32_t count = selectNumber(db, fmt::sprintf(kCount, tableName(), client.UserID));
    traceInfo("isTemplateNumOverLimit, user id:%ld current template count:%d.", client.UserID,
              count);
    // Has to run before the insert, since the count leaves out the template about to be added: 199
    // rows leave room for one more, 200 do not.
    if (count < kMaxTemplatesPerUser) return Result::Ok;
    traceInfo("isTemplateNumOverLimit, user id:%ld current template count:%d, reached the limit!",
              client.UserID, count);
    return Result::TooManyTemplates;
  });
}

// Counts by the user who holds the flag, not by the template's owner, so other people's templates
// that open for him count too. The count is assigned only once the query has succeeded; after a
// failure the caller must not use it.
int32_t CUserTemplateLogImpl::GetUserDefaultStartTemplate(int32_t userId, int32_t& count,
                                                          SAConnection& db) const {
  constexpr const char* kOperation = "CUserTemplateLogImpl::GetUserDefaultStartTemplate";
  constexpr const char* kCount = "select count(*) from %s where userid = %d and autoOpen = %d";
  const FunctionTrace trace(kOperation);
  return reportingErrors(kOperation, Result::SelectFailed, [&] {
    count = selectNumber(db, fmt::sprintf(kCount, m_attrTable, userId, 1));
    traceInfo("GetUserDefaultStartTemplate, user id:%ld current template count:%d.", userId, count);
    return Result::Ok;
  });
}

// Asks whether one more template may open. With 4 windows, 3 opening templates give Ok and 4 give
// TooManyStartTemplates. The template in question is not left out of the count, so a caller should
// ask only when it really turns from not opening to opening, as checkRoomToOpen does.
int32_t CUserTemplateLogImpl::isAutoOpenNumOverLimit(const ClientOPInfo_t& client,
                                                     SAConnection& db) const {
  int32_t count = 0;
  const int32_t counted = GetUserDefaultStartTemplate(client.UserID, count, db);
  if (counted != Result::Ok) {
    traceInfo(
        "CUserTemplateLogImpl::isAutoOpenNumOverLimit, Get user default start template fail. "
        "ret=%d",
        counted);
    // An unknown count must not pass for zero, so the query's failure is handed on and blocks the
    // change.
    return counted;
  }
  const int32_t windows = CSysAttr::Instance()->GetUserTemplateWindowNum();
  if (count < windows) return Result::Ok;
  traceError(
      "CUserTemplateLogImpl::isAutoOpenNumOverLimit, user default start template reach MAX  [%d].",
      windows);
  return Result::TooManyStartTemplates;
}

}  // namespace Zovoru
