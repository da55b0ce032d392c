// The three listings, and reading a template's content.
#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <utility>

#include "platform/sql/pool.h"
#include "src/fm/alarm_records/user_template_support.h"

namespace Zovoru {

using namespace UserTemplate;

namespace {

// The columns that GetUserTemplateByAttr accepts. A column name cannot be bound as a value, so it
// is compared with this list before it joins the statement. The comparison is exact: "autoOpen"
// passes, "autoopen" does not.
constexpr auto kAttributes = std::to_array<std::string_view>(
    {"userid", "autoLoad", "autoOpen", "addition", "ownerid", "name", "type"});

// An empty condition stands for no restriction, so callers can hand the result to allOf without a
// case of their own for the wildcard.
SACondition hasType(int8_t type) {
  return type == kAnyTemplateType ? SACondition() : SACondition("type = ?", {type});
}

// The three flags stand side by side, from the position `first` on.
void readFlags(const SACommand& row, int first, CUserTemplateBaseInfo& entry) {
  entry.autoLoad = row.Field(first).asShort();
  entry.autoOpen = row.Field(first + 1).asShort();
  entry.addition = row.Field(first + 2).asShort();
}

// Looks up the owner's name through g_UserMaintain for each row, which is why the listings built
// on it call canLookUpUsers first. Fields not named here keep their initial values until the
// caller fills them.
CUserTemplateBaseInfo entryFor(int32_t ownerId, std::string name) {
  return {.ownerId = ownerId,
          .name = std::move(name),
          .ownerName = g_UserMaintain->GetUserNameA(ownerId)};
}

// Reads the template table alone. The entries come back without the three flags, which fillInFlags
// adds afterwards.
void listTemplates(SAConnection& db, const std::string& table, const SACondition& condition,
                   TemplateList& templates) {
  constexpr const char* kSelect =
      "select userId,name,isShared,type from %s where %s order by userId, name";
  SACommand select(db, statementOn(kSelect, table, condition));
  executeListing(select);
  while (select.FetchNext()) {
    CUserTemplateBaseInfo entry = entryFor(select.Field(1).asLong(), select.Field(2).asString());
    entry.isShared = select.Field(3).asShort();
    entry.type = select.Field(4).asShort();
    templates.push_back(std::move(entry));
  }
}

// The counterpart of listTemplates for the flag table: it knows type and flags but not isShared,
// which fillInShared adds afterwards.
void listFlagRows(SAConnection& db, const std::string& attrTable, const SACondition& condition,
                  TemplateList& templates) {
  constexpr const char* kSelect =
      "select type,name,ownerid,autoLoad,autoOpen,addition from %s where %s order by ownerid, name";
  SACommand select(db, statementOn(kSelect, attrTable, condition));
  executeListing(select);
  while (select.FetchNext()) {
    CUserTemplateBaseInfo entry = entryFor(select.Field(3).asLong(), select.Field(2).asString());
    entry.type = select.Field(1).asShort();
    // Columns 4, 5 and 6 are autoLoad, autoOpen and addition. A change to the select list has to
    // keep the three together and adapt this position.
    readFlags(select, 4, entry);
    templates.push_back(std::move(entry));
  }
}

// Fetches the user's flag rows with one query and matches them in memory, instead of asking once
// per template. Rows on templates outside the list are skipped, and a listed template without a
// row keeps its initial flags.
void fillInFlags(SAConnection& db, const std::string& attrTable, int32_t userId,
                 TemplateList& templates) {
  constexpr const char* kSelect =
      "select name,ownerid,autoLoad,autoOpen,addition from %s where userid = %d";
  // The keys view the names inside the entries and the values point at the entries themselves.
  // While this map is in use, the list must not drop entries or change their names.
  std::map<std::pair<int32_t, std::string_view>, CUserTemplateBaseInfo*> listed;
  for (auto& entry : templates) listed[{entry.ownerId, entry.name}] = &entry;

  SACommand select(db, fmt::sprintf(kSelect, attrTable, userId));
  executeListing(select);
  while (select.FetchNext()) {
    // Kept in a variable because the lookup key only views the text, which has to outlive the
    // search.
    const std::string name = select.Field(1).asString();
    const auto found = listed.find({select.Field(2).asLong(), name});
    if (found != listed.end()) readFlags(select, 3, *found->second);
  }
}

// The statement is built once and executed again for each entry with new values. If the template
// has no row, the entry keeps its initial isShared.
void fillInShared(SAConnection& db, const std::string& table, TemplateList& templates) {
  constexpr const char* kSelect =
      "select isShared from %s where userId = :userId and name = :nameHolder";
  SACommand select(db, fmt::sprintf(kSelect, table));
  for (auto& entry : templates) {
    select.Execute(entry.ownerId, entry.name);
    if (select.FetchNext()) entry.isShared = select.Field(1).asShort();
  }
}

// Existence is tested before the right, so a missing template gives NoSuchTemplate whoever asks. A
// nonzero isShared opens the content to any caller; otherwise hasOwnerRights decides.
int32_t readContent(SAConnection& db, const std::string& table, const ClientOPInfo_t& client,
                    const TemplateId& id, std::string& content) {
  SACommand select(
      db, "select content, isShared from " + table + " where userId = :v1 and name = :v2 ");
  select.Execute(id.ownerId, id.name);
  if (!select.FetchNext()) {
    traceInfo("GetUserSpecifiedTemplateContent, can not query the specified template, lOwnerId:%d",
              id.ownerId);
    return Result::NoSuchTemplate;
  }
  if (select.Field(2).asLong() == 0 && !hasOwnerRights(client, id.ownerId)) {
    traceInfo("getUserSpecifiedTemplateContent, Invalid User Information !");
    return Result::NoRight;
  }
  // Assigned only after both checks have passed, so a refusal leaves the caller's string as it
  // was.
  content = CDBMaintain::GetClobField(select.Field(1));
  traceInfo("CUserTemplateLogImpl, GetUserSpecifiedTemplateContent,content size is:%d",
            content.size());
  return Result::Ok;
}

}  // namespace

// Lists the caller's own templates. The join matches on owner and name, and the condition on
// t2.userid picks the caller's flags instead of those that other users hold on the same template.
// A template is listed only together with such a flag row.
int32_t CUserTemplateLogImpl::GetUserAllTemplate(const ClientOPInfo_t& client,
                                                 TemplateList& templates) const {
  constexpr const char* kOperation = "CUserTemplateLogImpl::GetUserAllTemplate";
  constexpr const char* kSelect =
      "select t1.name, isShared, t1.type, memo, autoLoad, autoOpen, addition from %s t1, %s t2 "
      "where t1.userId = :user and t2.userid = :user and t1.userId = t2.ownerid "
      "and t1.name = t2.name order by t1.name";
  const FunctionTrace trace(kOperation);
  // Done ahead of the query, so no entries of an earlier call remain when it fails.
  templates.clear();
  return withConnection(kGuard, kOperation, Result::SelectFailed, [&](SAConnection& db) {
    SACommand select(db, fmt::sprintf(kSelect, tableName(), m_attrTable));
    executeListing(select, client.UserID);
    while (select.FetchNext()) {
      CUserTemplateBaseInfo entry{.type = select.Field(3).asShort(),
                                  .isShared = select.Field(2).asShort(),
                                  .ownerId = client.UserID,
                                  .name = select.Field(1).asString(),
                                  .ownerName = client.UserName,
                                  .memo = select.Field(4).asString()};
      readFlags(select, 5, entry);
      templates.push_back(std::move(entry));
    }
    traceDebug("GetUserTemplate, template size: %d, user id:%ld", templates.size(), client.UserID);
    return Result::Ok;
  });
}

// Lists other users' templates, but with the caller's flags on them, not the owners'. When users
// cannot be looked up, it returns Fail and does not touch the list.
int32_t CUserTemplateLogImpl::GetUserSharedTemplate(const ClientOPInfo_t& client, int8_t type,
                                                    TemplateList& templates) const {
  constexpr const char* kOperation = "CUserTemplateLogImpl::GetUserSharedTemplate";
  if (!canLookUpUsers(kOperation)) return Result::Fail;
  const FunctionTrace trace(kOperation);
  // For an ordinary caller 7 and type 2 this asks for shared templates of type 2 whose userId is
  // not 7. A super user gets private ones as well, since the first condition is then empty.
  const SACondition visible = allOf({isSuperUser(client) ? "" : "isShared = 1", hasType(type),
                                     SACondition("userId <> ?", {client.UserID})});
  return withConnection(kGuard, kOperation, Result::SelectFailed, [&](SAConnection& db) {
    templates.clear();
    listTemplates(db, tableName(), visible, templates);
    fillInFlags(db, m_attrTable, client.UserID, templates);
    traceDebug("GetUserSharedTemplate, template size: %d, user id:%ld", templates.size(),
               client.UserID);
    return Result::Ok;
  });
}

// Starts from the flag table because the attributes are columns there. An attribute outside
// kAttributes gives SelectFailed, with the list already emptied.
int32_t CUserTemplateLogImpl::GetUserTemplateByAttr(const ClientOPInfo_t& client, int8_t type,
                                                    const std::string& attribute, int32_t value,
                                                    TemplateList& templates) const {
  constexpr const char* kOperation = "CUserTemplateLogImpl::GetUserTemplateByAttr";
  if (!canLookUpUsers(kOperation)) return Result::Fail;
  const FunctionTrace trace(kOperation);
  templates.clear();
  return withConnection(kGuard, kOperation, Result::SelectFailed, [&](SAConnection& db) {
    // The name comes from a client and goes into the statement's text.
    if (std::ranges::find(kAttributes, attribute) == kAttributes.end()) return Result::SelectFailed;
    // The values are bound in the order of the question marks. For user 7, "autoOpen" and 1, the
    // text is "userid = ? and autoOpen = ?" with 7 and 1. The first term keeps the result to the
    // caller's own rows.
    const SACondition matches("userid = ? and " + attribute + " = ?", {client.UserID, value});
    listFlagRows(db, m_attrTable, allOf({matches, hasType(type)}), templates);
    fillInShared(db, tableName(), templates);
    traceDebug("GetUserTemplateByAttr, template size: %d, user id:%ld", templates.size(),
               client.UserID);
    return Result::Ok;
  });
}

int32_t CUserTemplateLogImpl::GetUserSpecifiedTemplateContent(const ClientOPInfo_t& client,
                                                              const templateName_t& key,
                                                              std::string& content) const {
  constexpr const char* kOperation = "CUserTemplateLogImpl::GetUserSpecifiedTemplateContent";
  const FunctionTrace trace(kOperation);
  if (!canLookUpUsers("GetUserSpecifiedTemplateContent")) return Result::Fail;
  const TemplateId id = TemplateId::of(key);
  const int32_t result = withConnection(kOperation, Result::SelectFailed, [&](SAConnection& db) {
    return readContent(db, tableName(), client, id, content);
  });
  // Only SelectFailed is translated: to the caller, a query that failed looks like a template that
  // does not exist, while NoRight and Ok pass through unchanged.
  if (result != Result::SelectFailed) return result;
  traceInfo("GetUserSpecifiedTemplateContent, can not query the specified template, user id:%d",
            client.UserID);
  return Result::NoSuchTemplate;
}

}  // namespace Zovoru
