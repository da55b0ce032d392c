// Renaming and deleting templates, each together with every user's flags on them.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "src/fm/alarm_records/user_template_support.h"

namespace Zovoru {

using namespace UserTemplate;

namespace {

// The templates that the keys name and the caller may delete. A caller outside the super-user group
// names his own templates with his own name or none, which needs no lookup. An owner that cannot be
// looked up, because there is no such user or the rights service fails, stands for nobody: taking
// him for the caller would delete the caller's template of that name.
std::vector<TemplateId> deletable(const ClientOPInfo_t& client,
                                  const std::list<templateName_t>& keys) {
  const bool superUser = isSuperUser(client);
  std::vector<TemplateId> ids;
  for (const templateName_t& key : keys) {
    const bool own = key.ownerName.empty() || key.ownerName == client.UserName;
    TemplateId id = !superUser && own ? TemplateId{client.UserID, key.name} : TemplateId::of(key);
    if (id.ownerId == CUserIDMaintain::kNoSuchUser) {
      traceInfo("DelUserTemplate, the owner of template %s is unknown", key.name);
      continue;
    }
    if (superUser || id.ownerId == client.UserID) ids.push_back(std::move(id));
  }
  return ids;
}

// Each portion of keys is one statement, and so one round trip to a server, where a statement a
// key made thousands. Within a portion the keys go by owner, each owner's names in one "in" list,
// which both databases read as lookups by the key and plan at little cost; the "or" terms stay far
// below the thousand that SQLite takes.
constexpr size_t kKeysPerStatement = 500;

// The names of each owner, the owners in the order in which the keys first name them.
std::vector<std::pair<int32_t, std::vector<std::string>>> byOwner(
    const std::vector<TemplateId>& ids) {
  std::vector<std::pair<int32_t, std::vector<std::string>>> owners;
  std::map<int32_t, size_t> positions;
  for (const TemplateId& id : ids) {
    const auto [position, added] = positions.try_emplace(id.ownerId, owners.size());
    if (added) owners.emplace_back(id.ownerId, std::vector<std::string>{});
    owners[position->second].second.push_back(id.name);
  }
  return owners;
}

size_t deleteRows(SAConnection& db, const std::string& table, const char* ownerColumn,
                  const std::vector<TemplateId>& ids) {
  size_t rows = 0;
  std::string sql;
  std::vector<SqlValue> values;
  size_t keys = 0;
  const auto flush = [&] {
    if (keys == 0) return;
    SACommand remove(db, SqlText(" delete from " + table + " where " + sql, std::move(values)));
    remove.Execute();
    rows += remove.RowsAffected();
    sql.clear();
    values.clear();
    keys = 0;
  };
  for (const auto& [ownerId, names] : byOwner(ids)) {
    for (size_t first = 0; first < names.size();) {
      if (keys == kKeysPerStatement) flush();
      const size_t count = std::min(names.size() - first, kKeysPerStatement - keys);
      sql.append(keys == 0 ? "(" : " or (").append(ownerColumn).append(" = ? and name in (");
      values.emplace_back(int64_t{ownerId});
      for (size_t i = first; i < first + count; ++i) {
        sql.append(i == first ? "?" : ", ?");
        values.emplace_back(names[i]);
      }
      sql.append("))");
      keys += count;
      first += count;
    }
  }
  flush();
  return rows;
}

}  // namespace

int32_t CUserTemplateLogImpl::ModifyUserTemplateName(const ClientOPInfo_t& client,
                                                     const templateName_t& oldKey,
                                                     const templateName_t& newKey) {
  constexpr const char* kOperation = "CUserTemplateLogImpl::ModifyUserTemplateName";
  constexpr const char* kRename =
      "update %s set name = :nameHolder where userId= :userIdHolder and name = :nameHolder1";
  constexpr const char* kRenameFlags =
      "update %s set name = :newName where ownerid= :oldOwnid and name = :oldName";
  const FunctionTrace trace(kOperation);
  if (!canLookUpUsers(kOperation)) return Result::Fail;
  const TemplateId id = TemplateId::of(oldKey);
  if (!mayChange(kOperation, client, id.ownerId)) return Result::NoRight;

  return runChange(kOperation, Result::WriteFailed, [&](SAConnection& db) {
    if (const int32_t names = checkNames(id, newKey.name, db); names != Result::Ok) return names;
    if (executeSql(db, fmt::sprintf(kRename, tableName()), newKey.name, id.ownerId, id.name) == 0) {
      traceError("CUserTemplateLogImpl::ModifyUserTemplateName not exist!");
      return Result::NothingToUpdate;
    }
    executeSql(db, fmt::sprintf(kRenameFlags, m_attrTable), newKey.name, id.ownerId, id.name);
    return Result::Ok;
  });
}

int32_t CUserTemplateLogImpl::checkNames(const TemplateId& id, const std::string& newName,
                                         SAConnection& db) const {
  const int32_t target = isExistTemplate({id.ownerId, newName}, db);
  if (target != Result::NoSuchTemplate) {
    traceInfo("ModifyUserTemplateName, new template exist: userId: %d, new templateName: %s",
              id.ownerId, newName);
    return target;
  }
  const int32_t source = isExistTemplate(id, db);
  if (source == Result::TemplateExists) return Result::Ok;
  traceInfo("ModifyUserTemplateName, old template not exist: userId: %d, old templateName: %s",
            id.ownerId, id.name);
  return source;
}

int32_t CUserTemplateLogImpl::DelUserTemplate(const ClientOPInfo_t& client,
                                              const std::list<templateName_t>& keys,
                                              uint32_t& deleted) {
  constexpr const char* kOperation = "CUserTemplateLogImpl::DelUserTemplate";
  const FunctionTrace trace(kOperation);
  deleted = 0;
  if (!canLookUpUsers(kOperation)) return Result::Fail;
  if (keys.empty()) {
    traceInfo("DelUserTemplate, templateList is empty. return %d.", Result::Ok);
    return Result::Ok;
  }
  const std::vector<TemplateId> ids = deletable(client, keys);

  size_t rows = 0;
  const int32_t result = runChange(kOperation, Result::DeleteFailed, [&](SAConnection& db) {
    rows = deleteRows(db, tableName(), "userId", ids);
    if (rows == 0) {
      traceInfo("DelUserTemplate,template don't exist, user id:%ld", client.UserID);
      return Result::NoSuchTemplate;
    }
    const bool partial = rows < keys.size();
    if (partial) traceInfo("DelUserTemplate, partial success, user id:%ld", client.UserID);
    if (deleteRows(db, m_attrTable, "ownerid", ids) == 0) {
      traceInfo("DelUserTemplate,template don't exist in %s, user id:%ld", m_attrTable,
                client.UserID);
    }
    return partial ? Result::Partial : Result::Ok;
  });
  if (Result::isOkOrPartial(result)) deleted = static_cast<uint32_t>(rows);
  return result;
}

}  // namespace Zovoru
