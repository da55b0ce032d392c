/*
 * Builds and runs the SQL that stores, updates, reads and searches alarm records. One list of
 * columns, walked by visitors, drives the column names, the inserted values and the fields read
 * back, so these three agree by position. New records pass through completeNewRecords before
 * insert, and noting their CSNs afterwards raises a mark that later CSNs must exceed. That mark is
 * an atomic shared by the whole process; the connection and the records come from the caller.
 */
#include "platform/store/internal/record_table.h"

#include <array>
#include <atomic>
#include <optional>
#include <utility>

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "platform/sql/table_names.h"
#include "platform/tables/fdn_ids.h"
#include "platform/tables/id_counter.h"

namespace Zovoru::RecordTable {
namespace {

// updateStates walks these columns once for the values and again for the names, and matches them
// by position. A column added here is also inserted and read, since forEachColumn ends with this
// walk.
template <class Record, class Visit>
void forEachStateColumn(Record& record, Visit visit) {
  visit("IsCleared", record.IsCleared);
  visit("ClearUtc", record.ClearUtc);
  visit("ClearDst", record.ClearDst);
  visit("IsConfirmed", record.IsConfirmed);
  visit("AckUtc", record.AckUtc);
  visit("AckDst", record.AckDst);
  visit("AckMarker", record.AckMarker);
  visit("StateFlags", record.StateFlags);
}

// The one place that says which field is which column.
template <class Record, class Visit>
void forEachColumn(Record& record, Visit visit) {
  // This must stay first: read takes the map key from field 1.
  visit("LogId", record.LogId);
  visit("LogType", record.LogType);
  visit("NEFDN", record.NE.FDN);
  visit("NEOid", record.NE.OID);
  visit("NEFDNId", record.NEFDNId);
  visit("NEType", record.NEType);
  visit("FDN", record.FDN);
  visit("FDNId", record.FDNId);
  visit("MoName", record.MoName);
  visit("para6", record.AlarmInfo.NEType);
  visit("Id", record.AlarmInfo.AlarmID);
  visit("AlmLevel", record.Level);
  visit("Type", record.Type);
  visit("OccurUtc", record.OccurUtc);
  visit("OccurDst", record.OccurDst);
  visit("OccurTime", record.OccurTime);
  visit("AgentCsn", record.AgentCsn);
  visit("EventSubType", record.EventSubType);
  visit("specialAlarmStatus", record.SpecialAlarmStatus);
  visit("ExtendInfo", record.ExtendInfo);
  visit("LinkFDN", record.LinkFDN);
  visit("LinkFDNId", record.LinkFDNId);
  visit("LinkType", record.LinkType);
  visit("shortComment", record.Comment.Text);
  visit("CommentOperator", record.Comment.Operator);
  visit("CommentUtc", record.Comment.Utc);
  visit("para8", record.Comment.Flag);
  forEachStateColumn(record, visit);
}

// Built once, on first use, from an empty record whose values are ignored. The order is that of
// forEachColumn, on which insert and read rely.
const StringList& columnNames() {
  static const StringList names = [] {
    const AlmRecord_t any;
    StringList all;
    forEachColumn(any, [&](const char* name, const auto&) { all.emplace_back(name); });
    return all;
  }();
  return names;
}

// Hands `visit` each text column of the record, and whether it holds a name.
template <class Record, class Visit>
void forEachText(Record& record, Visit visit) {
  forEachColumn(record, [&](auto, auto& value) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
      // The address tells a name from other text, as the value handed over is the record's own
      // member and not a copy.
      const bool name = &value == &record.NE.FDN || &value == &record.NE.OID ||
                        &value == &record.FDN || &value == &record.LinkFDN;
      visit(value, name);
    }
  });
}

void readField(const SAField& field, std::string& value) { value = field.asString(); }

template <class Number>
void readField(const SAField& field, Number& value) {
  value = field.as<Number>();
}

SqlText selectFrom(const std::string& columns, const Source& source, const SACondition& condition) {
  const SACondition both = allOf({source.only, condition});
  return "select " + columns + " from " + source.table + (both.empty() ? "" : " where " + both);
}

// Nothing when a key names no field.
std::optional<std::string> orderBy(const SortKeys& sortKeys) {
  // In the order of SortField.
  constexpr std::array kColumns{"LogId", "OccurUtc", "ClearUtc", "AckUtc", "AlmLevel",
                                "Type",  "NEFDN",    "NEType",   "FDN",    "Id"};
  // LogId ends the order, so that records equal in the asked keys still come in a fixed sequence
  // and a limit cuts at a definite place. OccurUtc descending gives "order by OccurUtc desc,
  // LogId", and no keys give "order by LogId".
  std::string order = " order by ";
  for (const auto& [field, descending] : sortKeys) {
    const auto position = static_cast<size_t>(field);
    if (position >= kColumns.size()) return std::nullopt;
    order.append(kColumns[position]).append(descending ? " desc, " : ", ");
  }
  return order + "LogId";
}

SqlText selectCsns(const Sources& sources, int32_t category, const TargetConditionCode& condition) {
  const auto selectMatching = [&](const std::string& columns, const Source& source) {
    return selectFrom(columns, source, condition.getSqlCond(source.table, category));
  };
  // With one table the order may name a column that is not selected. A union offers the outer
  // query only what its parts select, so there each part selects all columns, in the same order.
  if (sources.size() == 1) return selectMatching("LogId", sources.front());
  SqlText all;
  for (const Source& source : sources) {
    if (!all.empty()) all += " union all ";
    all += selectMatching(List2String(columnNames(), ","), source);
  }
  return "select LogId from (" + all + ") as records";
}

// A counter that a restore or a failover has set back must not give these out again.
std::atomic<int64_t> g_csnsInUse = 0;

}  // namespace

// Only ever raises the mark: with 120 noted, 100 changes nothing. A failed exchange loads the
// current value into `known`, so the loop ends once another thread has noted as much or more.
void noteCsnsInUse(int64_t highest) {
  int64_t known = g_csnsInUse;
  while (known < highest && !g_csnsInUse.compare_exchange_weak(known, highest)) {
  }
}

void noteCsnsInUse(std::span<const AlmRecord_t> stored) {
  for (const AlmRecord_t& record : stored) noteCsnsInUse(record.LogId);
}

void forgetCsnsInUse() { g_csnsInUse = 0; }

bool isStorable(const AlmRecord_t& record) {
  bool storable = true;
  forEachText(record, [&](const std::string& text, bool name) {
    storable = storable && (name ? isPlainName(text)
                                 : text.find('\0') == std::string::npos && isValidUtf8(text));
  });
  return storable;
}

void mendText(AlmRecord_t& record) {
  forEachText(record, [](std::string& text, bool name) {
    text = name ? toStoredName(text) : toStorableText(text);
  });
}

void makeTextStorable(const char* operation, std::span<AlmRecord_t> records) {
  size_t changed = 0;
  for (AlmRecord_t& record : records) {
    if (isStorable(record)) continue;
    mendText(record);
    ++changed;
  }
  traceMendedText(operation, changed);
}

void traceMendedText(const char* operation, size_t records) {
  if (records == 0) return;
  traceWarning(
      "%s, %d records hold bytes that are not UTF-8 or a NUL, stored as U+FFFD, or in their names "
      "escaped after U+FFFF",
      operation, records);
}

// An alarm that is cleared but not confirmed is unfinished; with both at 1 it belongs to
// finishedCurrentAlarms. The two conditions must stay opposites, or an alarm could turn up in both
// parts or in neither.
Source unfinishedAlarms() { return {kCurrentAlarmTable, "IsCleared != 1 or IsConfirmed != 1"}; }

Source finishedCurrentAlarms() { return {kCurrentAlarmTable, "IsCleared = 1 and IsConfirmed = 1"}; }

void completeNewRecords(SAConnection& db, std::span<AlmRecord_t> records) {
  if (records.empty()) return;
  std::map<std::string, int32_t> fdnIds;
  for (AlmRecord_t& record : records) {
    // The default must be in place before the names are collected, since the second loop looks up
    // the id by the same FDN.
    if (record.FDN.empty()) record.FDN = record.NE.FDN;
    fdnIds.try_emplace(record.NE.FDN);
    fdnIds.try_emplace(record.FDN);
    if (!record.LinkFDN.empty()) fdnIds.try_emplace(record.LinkFDN);
  }
  CFdnManager::assignIds(db, fdnIds);

  const auto clock = serverClock();
  // One call takes the ids for the whole batch: from 501, three records get 501, 502 and 503 in
  // the order given.
  int64_t csn = takeIdsAbove(db, "CSN", records.size(), g_csnsInUse);
  for (AlmRecord_t& record : records) {
    // The offset is the one at the time of the event and not the present one, so an event from
    // before a daylight saving change keeps the local time of its day.
    const ZoneOffset zone = clock->zoneAt(record.OccurUtc);
    record.LogId = static_cast<int32_t>(csn++);
    record.NEFDNId = fdnIds[record.NE.FDN];
    record.FDNId = fdnIds[record.FDN];
    record.LinkFDNId = record.LinkFDN.empty() ? kNoLink : fdnIds[record.LinkFDN];
    record.OccurDst = zone.daylightSaving;
    record.OccurTime = static_cast<int32_t>(zone.toLocal(record.OccurUtc));
  }
}

void insert(SAConnection& db, const std::string& table, std::span<const AlmRecord_t> records) {
  if (records.empty()) return;
  SACommand batch(db);
  batch.SetTable(table, {columnNames().begin(), columnNames().end()});
  batch.SetExecBatch(true);
  constexpr size_t kRowsInMemory = 4096;
  size_t rows = 0;
  for (const AlmRecord_t& record : records) {
    size_t position = 0;
    forEachColumn(record, [&](auto, const auto& value) { batch.ParamByIndex(++position) = value; });
    batch.EndRow();
    // Rows go out in portions to bound what is held in memory: of 10000, 4096 and again 4096 go
    // here and the last 1808 after the loop.
    if (++rows % kRowsInMemory == 0) batch.Execute();
  }
  batch.Execute();
}

std::set<int32_t> updateStates(SAConnection& db, const std::string& table,
                               std::span<const AlmRecord_t> records) {
  // Alarms cleared or acknowledged together mostly share their new state, so that one statement
  // writes them all.
  std::set<int32_t> gone;
  // Keyed by the values of the state columns, so that records with equal state share one update:
  // 500 alarms acknowledged with the same values need one statement and not 500.
  std::map<std::vector<int64_t>, std::vector<int32_t>> csnsByState;
  for (const AlmRecord_t& record : records) {
    std::vector<int64_t> state;
    forEachStateColumn(record, [&](auto, auto value) { state.push_back(value); });
    csnsByState[std::move(state)].push_back(record.LogId);
  }
  for (const auto& [state, csns] : csnsByState) {
    SqlText assignments;
    size_t position = 0;
    // The record serves only for its column names; the values come from the key. There is a first
    // record, because without records there would be no group.
    forEachStateColumn(records.front(), [&](const std::string& column, auto) {
      assignments += {(position == 0 ? "" : ", ") + column + " = ?", {state[position]}};
      ++position;
    });
    const int64_t rows = executeSql(
        db, "update " + table + " set " + assignments + " where " + isAnyOf("LogId", csns));
    // Fewer rows than CSNs is only a hint, as a CSN given twice still has one row, so rowless
    // looks up which are really missing. When the numbers agree, that query is spared.
    if (std::cmp_less(rows, csns.size())) {
      gone.merge(rowless(db, table, {csns.begin(), csns.end()}));
    }
  }
  return gone;
}

std::set<int32_t> rowless(SAConnection& db, const std::string& table,
                          const std::set<int32_t>& csns) {
  std::set<int32_t> missing = csns;
  if (csns.empty()) return missing;
  SACommand select(db, "select LogId from " + table + " where " + isAnyOf("LogId", csns));
  select.Execute();
  while (select.FetchNext()) missing.erase(static_cast<int32_t>(select.Field(1).asLong()));
  return missing;
}

SqlText updateComments(const std::string& table, const std::vector<int32_t>& csns,
                       const CommentChange& change) {
  return "update " + table + " set " + change.assignments() + " where " + isAnyOf("LogId", csns);
}

void read(SAConnection& db, const Source& source, const SACondition& condition,
          AlmRecordMap& records) {
  SACommand select(db, selectFrom(List2String(columnNames(), ","), source, condition));
  select.Execute();
  while (select.FetchNext()) {
    // The end is only a hint, which saves a search when the rows ascend. A CSN already in the map
    // keeps its entry and has its fields overwritten, so the source read last wins.
    AlmRecord_t& record = records.try_emplace(records.end(), select.Field(1).asLong())->second;
    int position = 0;
    forEachColumn(record, [&](auto, auto& value) { readField(select.Field(++position), value); });
  }
}

int32_t queryIndex(const Sources& sources, int32_t category, const TargetConditionCode& condition,
                   const SortKeys& sortKeys, int64_t limit, std::deque<int32_t>& index) {
  index.clear();
  const auto order = orderBy(sortKeys);
  if (!order) return Result::InvalidInput;
  if (sources.empty()) return Result::Ok;
  SqlText sql = selectCsns(sources, category, condition) + *order;
  if (limit > 0) sql += {" limit ?", {limit}};
  return withConnection("RecordTable::queryIndex", Result::SelectFailed, [&](SAConnection& db) {
    // Filled apart from `index`, so an error halfway through the rows leaves no partial result.
    std::deque<int32_t> csns;
    SACommand select(db, sql);
    select.Execute();
    while (select.FetchNext()) csns.push_back(select.Field(1).asLong());
    index = std::move(csns);
    return Result::Ok;
  });
}

}  // namespace Zovoru::RecordTable
