#include "platform/tables/fdn_ids.h"

#include "platform/sql/guard.h"

namespace Zovoru {

ACE_Thread_Mutex CFdnManager::m_instanceMutex;
Singleton<CFdnManager> CFdnManager::m_instance{m_instanceMutex};

CFdnManager* CFdnManager::instance() { return m_instance.get(); }

int32_t CFdnManager::GetFdnId(const std::string& fdn, int32_t& id) const {
  std::map<std::string, int32_t> ids{{fdn, 0}};
  const int32_t result =
      withTransaction("CFdnManager::GetFdnId", Result::WriteFailed, [&](SAConnection& db) {
        assignIds(db, ids);
        return Result::Ok;
      });
  if (result == Result::Ok) id = ids[fdn];
  return result;
}

// Transactions take turns and rows are never deleted, so ids become visible in ascending order.
void CFdnManager::assignIds(SAConnection& db, std::map<std::string, int32_t>& ids) {
  int32_t highest = selectNumber(db, "select max(Id) from tbl_fdn");
  SACommand select(db, "select Id from tbl_fdn where FDN = :fdn");
  SACommand insert(db, "insert into tbl_fdn values (:id, :fdn)");
  for (auto& [fdn, id] : ids) {
    select.Execute(fdn);
    const bool known = select.FetchNext();
    id = known ? select.Field(1).asLong() : ++highest;
    if (!known) insert.Execute(id, fdn);
  }
}

int32_t CFdnManager::refresh() {
  Write_Lock_Guard guard(m_lock);
  return withConnection("CFdnManager::refresh", Result::SelectFailed, [&](SAConnection& db) {
    SACommand select(db, "select Id, FDN from tbl_fdn where Id > :highest order by Id");
    select.Execute(m_highestId);
    while (select.FetchNext()) {
      const int32_t id = select.Field(1).asLong();
      m_fdns.emplace(id, select.Field(2).asString());
      m_highestId = id;
    }
    return Result::Ok;
  });
}

std::string CFdnManager::GetStrFdn(int32_t id) const {
  Read_Lock_Guard guard(m_lock);
  const auto found = m_fdns.find(id);
  return found == m_fdns.end() ? "" : found->second;
}

}  // namespace Zovoru
