/*
 * Carries out the reads, comment changes and deletions that the logs share. Each operation that
 * needs tables first asks the current strategy for them, through sourcesOf, and then works on them
 * over a connection. Reads by CSN collect the records in a map and then hand them out in the order
 * asked. No records are kept between calls; the strategy and the count of running deletions are
 * the state that callers share.
 */
#include "platform/store/log_store.h"

#include <algorithm>

#include "platform/base/memory.h"
#include "platform/base/trace.h"
#include "platform/host/services.h"
#include "platform/sql/guard.h"
#include "platform/store/internal/record_table.h"

namespace Zovoru {
namespace {

constexpr int64_t kRecordsPerDeletion = 10000;

// Counts one deletion for its scope.
class RunningDeletion {
 public:
  // A count and not a flag: when two deletions overlap, the end of the first leaves 1 and the log
  // is not yet idle.
  explicit RunningDeletion(std::atomic<int32_t>& running) : m_running(running) { ++m_running; }
  ~RunningDeletion() { --m_running; }
  RunningDeletion(const RunningDeletion&) = delete;
  RunningDeletion& operator=(const RunningDeletion&) = delete;

 private:
  std::atomic<int32_t>& m_running;
};

void deleteBefore(SAConnection& db, const std::string& table, int32_t utc, int64_t& deleted) {
  SACommand remove(db, "delete from " + table + " where LogId in (select LogId from " + table +
                           " where OccurUtc < :utc limit :portion)");
  // A statement that deletes less than a full portion is the last: 25000 rows take 10000, 10000
  // and 5000, while 20000 take a third statement that deletes none.
  do {
    remove.Execute(utc, kRecordsPerDeletion);
    deleted += remove.RowsAffected();
  } while (remove.RowsAffected() == kRecordsPerDeletion);
}

}  // namespace

int32_t LogTableStrategy::getLogTableNames(const TimeRange& /*range*/, StringList& tables) const {
  tables.insert(tables.end(), m_tables.begin(), m_tables.end());
  return Result::Ok;
}

CAlarmOperatorBase::CAlarmOperatorBase(const char* table, int8_t category)
    : m_category(category), m_strategy(std::make_shared<LogTableStrategy>(StringList{table})) {}

void CAlarmOperatorBase::setLogTableStrategy(std::shared_ptr<const LogTableStrategy> strategy) {
  m_strategy.set(std::move(strategy));
}

int32_t CAlarmOperatorBase::sourcesOf(Reach reach, const TimeRange& range, Sources& sources) const {
  StringList tables;
  const int32_t result = callHost("LogTableStrategy::getLogTableNames", Result::Fail, [&](auto&) {
    // The local pointer keeps the strategy alive through the call even if setLogTableStrategy
    // replaces it meanwhile. A null strategy counts as a failure.
    const auto strategy = getLogTableStrategy();
    return strategy ? strategy->getLogTableNames(range, tables) : Result::Fail;
  });
  if (result != Result::Ok) {
    traceError("CAlarmOperatorBase, the tables of log %d are not known: %d", m_category, result);
    return result;
  }
  // Alarms only ever move from the current table to the log, so in this order none slips through.
  if (reach == Reach::WithFinishedCurrent) sources.push_back(RecordTable::finishedCurrentAlarms());
  for (const std::string& table : tables) sources.push_back({table});
  return Result::Ok;
}

int32_t CAlarmOperatorBase::readIndex(Reach reach, const SortKeys& sortKeys,
                                      const TargetConditionCode& condition, int32_t limit,
                                      std::deque<int32_t>& index) const {
  // Done here as well as in the search, since a failure to learn the tables returns before that.
  index.clear();
  Sources sources;
  const int32_t result = sourcesOf(reach, condition.getTimeRange(), sources);
  if (result != Result::Ok) return result;
  return RecordTable::queryIndex(sources, m_category, condition, sortKeys, limit, index);
}

int32_t CAlarmOperatorBase::fetch(Reach reach, const CsnList& csns, AlmRecordMap& found) const {
  if (csns.empty()) return Result::Ok;
  Sources sources;
  // A CSN tells nothing of the time, so the strategy gets a default range.
  if (const int32_t result = sourcesOf(reach, {}, sources); result != Result::Ok) return result;
  return withConnection("CAlarmOperatorBase::fetch", Result::SelectFailed, [&](SAConnection& db) {
    for (const auto& source : sources) RecordTable::read(db, source, isAnyOf("LogId", csns), found);
    return Result::Ok;
  });
}

int32_t CAlarmOperatorBase::read(Reach reach, const CsnList& csns, AlmRecordList& records,
                                 FailedIds& failures) const {
  AlmRecordMap found;
  if (const int32_t result = fetch(reach, csns, found); result != Result::Ok) return result;
  // A CSN asked for twice is listed twice here, whereas the overload for a map holds it once.
  RecordTable::pick(found, csns, failures, [&](const auto& record) { records.push_back(record); });
  return Result::Ok;
}

int32_t CAlarmOperatorBase::read(Reach reach, const CsnList& csns, AlmRecordMap& records,
                                 FailedIds& failures) const {
  AlmRecordMap found;
  if (const int32_t result = fetch(reach, csns, found); result != Result::Ok) return result;
  RecordTable::pick(found, csns, failures,
                    [&](const AlmRecord_t& record) { records[record.LogId] = record; });
  return Result::Ok;
}

int32_t CAlarmOperatorBase::setAlarmAttribute(const AlarmAttribute_t& request,
                                              FailedIds& failures) const {
  std::vector<int32_t> changed;
  const int32_t result = changeComments(request, changed);
  std::ranges::sort(changed);
  // Kept apart from `failures`, which may hold entries of earlier calls, so that the batch result
  // rests on this request alone.
  FailedIds own;
  for (const int32_t csn : request.Csns) {
    // The result is tested first, because `changed` may hold CSNs from one table when the update
    // of the next fails. On success, with 5, 7 and 9 asked and 5 and 9 changed, only 7 is filed.
    if (result == Result::Ok && std::ranges::binary_search(changed, csn)) continue;
    addFailedId(own, csn, result == Result::Ok ? Result::RecordNotHeld : result);
  }
  mergeFailures(failures, own);
  return result == Result::Ok ? batchResult(own, request.Csns.size()) : result;
}

int32_t CAlarmOperatorBase::changeComments(const AlarmAttribute_t& request,
                                           std::vector<int32_t>& changed) const {
  const auto change = CommentChange::parse(request.Attributes);
  if (!change) return Result::InvalidInput;
  Sources sources;
  const int32_t result = sourcesOf(Reach::OwnTables, {}, sources);
  if (result != Result::Ok) return result;
  const std::vector csns(request.Csns.begin(), request.Csns.end());
  return withTransaction(
      "CAlarmOperatorBase::setAlarmAttribute", Result::Fail, [&](SAConnection& db) {
        // Nothing tells which table holds a CSN, so each table gets the update for all of them,
        // and the returned LogIds show which had a row.
        for (const auto& source : sources) {
          SACommand update(
              db, RecordTable::updateComments(source.table, csns, *change) + " returning LogId");
          update.Execute();
          while (update.FetchNext()) changed.push_back(update.Field(1).asLong());
        }
        return Result::Ok;
      });
}

int32_t CAlarmOperatorBase::deleteRecordsBefore(int32_t utc, int64_t& deleted) {
  deleted = 0;
  // Declared before the tables are asked for, so the log counts as busy from here until the method
  // is left, by whatever way.
  const RunningDeletion running(m_deletions);
  return answeringOutOfMemory("CAlarmOperatorBase::deleteRecordsBefore", [&] {
    Sources sources;
    // The range only helps the strategy choose tables. Which rows go is decided by deleteBefore,
    // where a record at exactly `utc` stays.
    const int32_t result = sourcesOf(Reach::OwnTables, {.End = utc}, sources);
    if (result != Result::Ok) return result;
    return withConnection("CAlarmOperatorBase::deleteRecordsBefore", Result::DeleteFailed,
                          [&](SAConnection& db) {
                            for (const auto& from : sources) {
                              deleteBefore(db, from.table, utc, deleted);
                            }
                            return Result::Ok;
                          });
  });
}

}  // namespace Zovoru
