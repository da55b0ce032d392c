// The SQL of the synchronisation attributes.
#include "platform/base/memory.h"
#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "platform/sql/tools.h"
#include "src/fm/fmSynchronize/attributes_impl.h"

namespace Zovoru {
namespace {

SqlText table() { return "tbl_ne_auto_syn_attr"; }

int32_t deleteNetworkRow() {
  const int32_t result = withConnection(
      FMDB_CONNECTION_GUARD, "SetAllNEAutoSynAttr del", Result::Fail, [](SAConnection& db) {
        executeSql(db, " delete from " + table() + " where IsAllNetwork = 1");
        return Result::Ok;
      });
  if (result == Result::Fail) traceError("SetAllNEAutoSynAttr del record fail!");
  return result;
}

int32_t insertNetworkRow(bool start, bool recover, int32_t period) {
  const int32_t result = withConnection("SetAllNEAutoSynAttr", Result::Fail, [&](SAConnection& db) {
    const int64_t rows = executeSql(db, " insert into " + table() + " values(:v1,:v2,:v3,:v4,:v5)",
                                    std::string(), 1, period, start ? 1 : 0, recover ? 1 : 0);
    return rows == 1 ? Result::Ok : Result::Fail;
  });
  if (result == Result::Fail) traceError("SetAllNEAutoSynAttr fail!");
  return result;
}

CNEAutoSynAttr_t readEntry(const SACommand& row) {
  return {.IsAllNetwork = row.Field(2).asLong() != 0,
          .NeOid = row.Field(1).asString(),
          .SynCycle = row.Field(3).asLong(),
          .IsStartSyn = row.Field(4).asLong() != 0,
          .IsRecoverSyn = row.Field(5).asLong() != 0};
}

}  // namespace

int32_t SetAllNEAutoSynAttr(bool start, bool recover, int32_t period) {
  return answeringOutOfMemory("SetAllNEAutoSynAttr", [&]() -> int32_t {
    int32_t result = deleteNetworkRow();
    if (result == Result::Ok && (start || recover || period > 0)) {
      result = insertNetworkRow(start, recover, period);
    }
    if (result == Result::Ok) traceInfo("SetAllNEAutoSynAttr, return:%d", result);
    return result;
  });
}

int32_t CNEAutoSynAttrMgrImpl::init() {
  std::map<std::string, CNEAutoSynAttr_t> read;
  const int32_t result =
      withConnection("CNEAutoSynAttrMgrImpl::init", Result::Fail, [&](SAConnection& db) {
        SACommand select(
            db, " select NeOid,IsAllNetwork,SynCycle,IsStartSyn,IsRecoverSyn from " + table());
        select.Execute();
        while (select.FetchNext()) {
          const CNEAutoSynAttr_t entry = readEntry(select);
          read.try_emplace(entry.NeOid, entry);
        }
        return Result::Ok;
      });
  std::map<std::string, std::string> fdns;
  for (const auto& [oid, entry] : read) {
    if (auto fdn = fdnNowOf(oid)) fdns.emplace_hint(fdns.end(), oid, std::move(*fdn));
  }
  Write_Lock_Guard guard(m_lock);
  for (auto& [oid, fdn] : fdns) m_fdns.insert_or_assign(oid, std::move(fdn));
  if (result != Result::Ok) {
    m_entries.merge(read);
    return result;
  }
  for (auto& [oid, entry] : read) {
    if (const CNEAutoSynAttr_t* held = find(oid)) entry.LastSynTime = held->LastSynTime;
  }
  m_entries = std::move(read);
  m_loaded = true;
  return result;
}

int32_t CNEAutoSynAttrMgrImpl::do_delNEAutoSynAttr(const std::string& fdn,
                                                   const StringList& others) {
  const SqlText statement = " delete from " + table() + " where " +
                            CFMDBTools::getFDNFiltSql(fdn, FdnMatch::Inside, "NeOid");
  traceDebug("CNEAutoSynAttrMgrImpl::do_delNEAutoSynAttr, SQL:%s", statement.text());
  int64_t rows = 0;
  const int32_t result = withTransaction(
      "CNEAutoSynAttrMgrImpl::do_delNEAutoSynAttr", Result::Fail, [&](SAConnection& db) {
        rows = executeSql(db, statement);
        for (const std::string& oid : others) {
          rows += executeSql(db, " delete from " + table() + " where NeOid = :v1", oid);
        }
        return Result::Ok;
      });
  // Rows that are gone already are as good as deleted.
  if (result != Result::Ok || rows == 0)
    traceError("CNEAutoSynAttrMgrImpl::do_delNEAutoSynAttr fail!");
  return result;
}

}  // namespace Zovoru
