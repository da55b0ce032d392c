/*
 * Gives FDNs ascending ids in the database, and turns ids back into FDNs from a map in memory.
 * Assigning an id does not touch the map, so GetStrFdn finds a new id only after refresh has run.
 * refresh asks just for ids above the highest it has read, which works because ids become visible
 * in ascending order.
 */
#include "platform/tables/fdn_ids.h"

#include <algorithm>
#include <bit>
#include <set>
#include <vector>

#include "platform/base/text.h"
#include "platform/sql/guard.h"

namespace Zovoru {

ACE_Thread_Mutex CFdnManager::m_instanceMutex;
Singleton<CFdnManager> CFdnManager::m_instance{m_instanceMutex};

CFdnManager* CFdnManager::instance() { return m_instance.get(); }

int32_t CFdnManager::GetFdnId(const std::string& given, int32_t& id) const {
  const std::string fdn = asStoredName(given);  // As records name it.
  // The 0 only holds the place: assignIds overwrites it with the stored id or a new one.
  std::map<std::string, int32_t> ids{{fdn, 0}};
  const int32_t result =
      withTransaction("CFdnManager::GetFdnId", Result::WriteFailed, [&](SAConnection& db) {
        assignIds(db, ids);
        return Result::Ok;
      });
  if (result == Result::Ok) id = ids[fdn];
  return result;
}

namespace {

// Statements of a few lengths only, so that a connection prepares few.
constexpr size_t kFdnsPerRead = 256;

// Sets the ids of the FDNs that have one already, and lists those that have none.
std::vector<std::string> readKnownIds(SAConnection& db, std::map<std::string, int32_t>& ids) {
  std::vector<std::string> unknown;
  std::vector<std::string> wanted;
  const auto read = [&] {
    SqlText select("select Id, FDN from tbl_fdn where FDN in (");
    // Fills the list up to a power of two by repeating the last FDN: 5 wanted FDNs give 8 marks,
    // of which the last 4 all carry the fifth. A repeated value in an IN list adds no rows.
    for (size_t i = 0; i < std::bit_ceil(wanted.size()); ++i) {
      select += {i == 0 ? "?" : ",?", {wanted[std::min(i, wanted.size() - 1)]}};
    }
    SACommand known(db, select + ")");
    known.Execute();
    std::set<std::string> found;
    while (known.FetchNext()) {
      const std::string fdn = known.Field(2).asString();
      ids[fdn] = known.Field(1).asLong();
      found.insert(fdn);
    }
    for (std::string& fdn : wanted) {
      if (!found.contains(fdn)) unknown.push_back(std::move(fdn));
    }
    wanted.clear();
  };
  for (const auto& [fdn, id] : ids) {
    wanted.push_back(fdn);
    if (wanted.size() == kFdnsPerRead) read();
  }
  // An empty read must not happen: bit_ceil(0) is 1, so the loop would reach for an element of an
  // empty vector.
  if (!wanted.empty()) read();
  return unknown;
}

}  // namespace

// Transactions take turns and rows are never deleted, so ids become visible in ascending order.
void CFdnManager::assignIds(SAConnection& db, std::map<std::string, int32_t>& ids) {
  if (ids.empty()) return;
  // New ids count on from here: with 41 as the highest, two unknown FDNs get 42 and 43.
  int32_t highest = selectNumber(db, "select max(Id) from tbl_fdn");
  const std::vector<std::string> unknown = readKnownIds(db, ids);
  if (unknown.empty()) return;
  SACommand insert(db);
  insert.SetTable("tbl_fdn", {"Id", "FDN"});
  insert.SetExecBatch(true);
  for (const std::string& fdn : unknown) {
    insert.ParamByIndex(1) = ids[fdn] = ++highest;
    insert.ParamByIndex(2) = fdn;
    insert.EndRow();
  }
  insert.Execute();
}

int32_t CFdnManager::refresh() {
  Write_Lock_Guard guard(m_lock);
  return withConnection("CFdnManager::refresh", Result::SelectFailed, [&](SAConnection& db) {
    SACommand select(db, "select Id, FDN from tbl_fdn where Id > :highest order by Id");
    select.Execute(m_highestId);
    while (select.FetchNext()) {
      const int32_t id = select.Field(1).asLong();
      m_fdns.emplace(id, select.Field(2).asString());
      // Follows the row just stored, so after a failure halfway the next call goes on behind the
      // last FDN that was kept. This needs the rows in order of Id.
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
