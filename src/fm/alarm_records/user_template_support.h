// What the source files of CUserTemplateLogImpl share.
#pragma once

#include <fmt/printf.h>

#include <cstdint>
#include <source_location>
#include <string>

#include "fm/user_template_log_impl.h"
#include "platform/base/trace.h"
#include "platform/host/rights.h"
#include "platform/sql/guard.h"

namespace Zovoru::UserTemplate {

// A key with its owner looked up. An operation asks the host only once, so that its rights check
// and its statements are sure to mean the same template.
struct TemplateId {
  int32_t ownerId = 0;
  std::string name{};

  static TemplateId of(const templateName_t& key) {
    return {g_UserMaintain->GetUserID(key.ownerName), key.name};
  }
};

struct Flags {
  int16_t autoLoad = 0;
  int16_t autoOpen = 0;
  int16_t addition = 0;
};

inline constexpr ConnectionGuard kGuard = FMDB_CONNECTION_GUARD.giving(Result::Fail);

// Runs a change as one transaction.
[[nodiscard]] inline int32_t runChange(const char* operation, int32_t failure,
                                       const DatabaseWork& work,
                                       std::source_location at = std::source_location::current()) {
  return withWritingConnection(
      kGuard, operation, failure, [&](SAConnection& db) { return inTransaction(db, work); }, at);
}

inline bool canLookUpUsers(const char* operation) {
  if (!g_UserMaintain) traceError("%s: g_UserMaintain IS NULL", operation);
  return g_UserMaintain != nullptr;
}

inline bool isSuperUser(const ClientOPInfo_t& client) {
  return CFMCallSMImpl::instance()->isInSuperUserGroup(client.Token) == Result::Ok;
}

inline bool hasOwnerRights(const ClientOPInfo_t& client, int32_t ownerId) {
  return ownerId == client.UserID || isSuperUser(client);
}

inline bool mayChange(const char* operation, const ClientOPInfo_t& client, int32_t ownerId) {
  if (hasOwnerRights(client, ownerId)) return true;
  traceInfo("%s Invalid User Information !", operation);
  return false;
}

// The format takes the table, then the condition.
inline SqlText statementOn(const char* format, const std::string& table,
                           const SACondition& condition) {
  return {fmt::sprintf(format, table, condition.text()), condition.values()};
}

template <class... Values>
void executeListing(SACommand& select, const Values&... values) {
  constexpr int32_t kRowsPerFetch = 200;
  select.setOption("PreFetchRows", kRowsPerFetch);
  select.Execute(values...);
}

}  // namespace Zovoru::UserTemplate
