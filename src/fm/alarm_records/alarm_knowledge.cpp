// Creating and reading.
#include "fm/alarm_knowledge.h"

#include <algorithm>
#include <tuple>

#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "src/fm/alarm_records/knowledge_text.h"

namespace Zovoru {
namespace {

using Entries = CAlmKnowlgLog::Entries;

constexpr int32_t kCapacity = 2000000;

// A blank text adds no entry, so queryResult counts that kind as not found.
void appendUnlessBlank(AlarmInfo_t kind, const SAField& text, Entries& entries) {
  const std::string stored = KnowledgeText::read(text);
  if (!stored.empty()) entries.push_back({kind, KnowledgeText::toClientForm(stored)});
}

// Expects the columns NEType, AlarmID and text in this order, so a select that is read here must
// keep it.
void readKnowlgRows(SACommand& select, Entries& entries) {
  while (select.FetchNext()) {
    const AlarmInfo_t kind{select.Field(1).asLong(), select.Field(2).asLong()};
    appendUnlessBlank(kind, select.Field(3), entries);
  }
}

// Judges a query by comparing counts: for 3 asked, 3 found give Ok, 2 give Partial and 0 give
// SelectFailed. Query has already refused an empty request, so `asked` is at least 1.
int32_t queryResult(size_t found, size_t asked, const char* tracePrefix) {
  if (found >= asked) return Result::Ok;
  if (found == 0) {
    traceError("%s FM_SELECT_DB_FAI", tracePrefix);
    return Result::SelectFailed;
  }
  traceInfo("%s FM_HOK", tracePrefix);
  return Result::Partial;
}

}  // namespace

// Must be defined before _instance, whose initializer uses it; objects in one source file are
// initialized in the order of their definitions.
ACE_Thread_Mutex CAlmKnowlgLog::m_dmtx;
Singleton<CAlmKnowlgLog> CAlmKnowlgLog::_instance{m_dmtx};

CAlmKnowlgLog* CAlmKnowlgLog::instance() { return _instance.get(); }

void CAlmKnowlgLog::destroy() { _instance.destroy(); }

CAlmKnowlgLog::CAlmKnowlgLog() {
  const FunctionTrace scope("CAlmKnowlgLog::CAlmKnowlgLog");
  // Sets the name that tableName() puts into the selects below, so it has to happen before any
  // query.
  std::ignore = Init("tbl_alm_info", kCapacity);  // It can only refuse its arguments.
}

CAlmKnowlgLog::~CAlmKnowlgLog() { const FunctionTrace scope("CAlmKnowlgLog::~CAlmKnowlgLog"); }

int32_t CAlmKnowlgLog::Query(const Kinds& kinds, Entries& entries) const {
  // Cleared before the checks, so even a refused request leaves no old entries behind.
  entries.clear();
  if (kinds.empty()) {
    traceError("CAlmKnowlgLogImpl::Query, AlmInfos empty");
    return Result::InvalidInput;
  }
  // Looks at the first kind alone, and must come before the next test, which a pair of kAny would
  // also pass and then be searched for as an NE type.
  if (kinds.front() == AlarmInfo_t{kAny, kAny}) return queryAllKnowlg(entries);
  if (std::ranges::all_of(kinds, [](AlarmInfo_t kind) { return kind.AlarmID == kAny; })) {
    return queryKnowlgByNeType(kinds, entries);
  }
  return queryBySpecialAlarms(kinds, entries);
}

// Finding no entries is Ok here, unlike in the two other queries, since no particular kind was
// asked for.
int32_t CAlmKnowlgLog::queryAllKnowlg(Entries& entries) const {
  return withConnection("CAlmKnowlgLog::queryAllKnowlg", Result::Fail, [&](SAConnection& db) {
    SACommand select(db, " select NEType,AlarmID,Knowlg from " + tableName());
    select.Execute();
    readKnowlgRows(select, entries);
    return Result::Ok;
  });
}

int32_t CAlmKnowlgLog::queryKnowlgByNeType(const Kinds& kinds, Entries& entries) const {
  return withConnection("CAlmKnowlgLog::queryKnowlgByNeType", Result::Fail, [&](SAConnection& db) {
    // One command serves all NE types, executed again with a new value each time, and the entries
    // pile up in the order of `kinds`.
    SACommand select(
        db, " select NEType, AlarmID, Knowlg from " + tableName() + " where NEType = :v1 ");
    for (const AlarmInfo_t kind : kinds) {
      select.Execute(kind.NEType);
      readKnowlgRows(select, entries);
    }
    traceDebug("CAlmKnowlgLogImpl::queryKnowlgByNeType :query total size is : %d", entries.size());
    return queryResult(entries.size(), kinds.size(), "CAlmKnowlgLogImpl::queryKnowlgByNeType,");
  });
}

int32_t CAlmKnowlgLog::queryBySpecialAlarms(const Kinds& kinds, Entries& entries) const {
  constexpr const char* kOperation = "CAlmKnowlgLogImpl::queryBySpecialAlarms";
  return withConnection(kOperation, Result::KnowledgeReadFailed, [&](SAConnection& db) {
    try {
      SACommand select(db, KnowledgeText::selectOneKind(tableName()));
      for (const AlarmInfo_t kind : kinds) {
        // The row carries only the text, so each entry takes the kind that was asked for.
        select.Execute(kind.NEType, kind.AlarmID);
        while (select.FetchNext()) appendUnlessBlank(kind, select.Field(1), entries);
      }
    } catch (const SAException& error) {
      traceError("CAlmKnowlgLogImpl::queryBySpecialAlarms, catch exception %s", error.what());
      // Thrown on after the trace, so that withConnection still sees the failure and the query
      // does not go on to judge incomplete entries.
      throw;
    }
    traceDebug("CAlmKnowlgLogImpl::queryBySpecialAlarms: query total size is : %d", entries.size());
    return queryResult(entries.size(), kinds.size(), "CAlmKnowlgLogImpl::queryBySpecialAlarms:");
  });
}

}  // namespace Zovoru
