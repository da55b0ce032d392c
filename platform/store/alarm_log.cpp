/*
 * Queries the log of finished alarms and exports it as CSV. A query takes two steps: first the
 * CSNs in sort order, then the records of those CSNs. Both steps need the same Reach, which says
 * whether finished alarms in the current table count too; otherwise the second step could miss
 * what the first one found. The export runs both steps itself, the second in batches.
 */
#include "platform/store/alarm_log.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/base/settings.h"
#include "platform/base/trace.h"
#include "platform/host/object_rights.h"
#include "platform/sql/table_names.h"

namespace Zovoru {
namespace {

constexpr ptrdiff_t kRecordsPerRead = 2000;

constexpr const char* kCsvHeader =
    "CSN,NE,NE type,Object,Object name,Alarm group,Alarm id,Level,Type,Occurred,Cleared,"
    "Acknowledged,Information,Comment\r\n";

// Doubling the inner quotes keeps commas, quotes and line breaks within one field: a "b" becomes
// "a ""b""".
std::string quoted(const std::string& text) {
  return '"' + replaceString(text, "\"", "\"\"") + '"';
}

// The fourteen values stand in the order of kCsvHeader, so a column must be added to both.
std::string csvLine(const AlmRecord_t& alarm) {
  return fmt::format("{},{},{},{},{},{},{},{},{},{},{},{},{},{}\r\n", alarm.LogId,
                     quoted(alarm.NE.FDN), alarm.NEType, quoted(alarm.FDN), quoted(alarm.MoName),
                     alarm.AlarmInfo.NEType, alarm.AlarmInfo.AlarmID, alarm.Level, alarm.Type,
                     alarm.OccurUtc, alarm.ClearUtc, alarm.AckUtc, quoted(alarm.ExtendInfo),
                     quoted(alarm.Comment.Text));
}

}  // namespace

// Defined before m_instance, which is constructed with it.
ACE_Thread_Mutex CAlarmLogMgr::m_instanceMutex;
Singleton<CAlarmLogMgr> CAlarmLogMgr::m_instance{m_instanceMutex};

CAlarmLogMgr* CAlarmLogMgr::instance() { return m_instance.get(); }

CAlarmLogMgr::CAlarmLogMgr() : CAlarmOperatorBase(kAlarmLogTable, LogCategory::HistoryAlarms) {}

// Unless alarms are archived at once, finished ones can still be in the current table, so history
// has to look there as well. The setting is read at each call.
CAlarmLogMgr::Reach CAlarmLogMgr::history() {
  return settings()->archiveAlarmsAtOnce ? Reach::OwnTables : Reach::WithFinishedCurrent;
}

int32_t CAlarmLogMgr::queryIndex(bool logOnly, const SortKeys& sortKeys,
                                 const TargetConditionCode& condition, int32_t limit,
                                 std::deque<int32_t>& index, CFMCounter& counter) const {
  const Reach reach = logOnly ? Reach::OwnTables : history();
  const int32_t result = readIndex(reach, sortKeys, condition, limit, index);
  counter.addCount(std::ssize(index));
  return result;
}

int32_t CAlarmLogMgr::queryByIndex(AlarmLogRead purpose, const CsnList& csns,
                                   AlmRecordList& records, FailedIds& failures) const {
  const Reach reach = purpose == AlarmLogRead::History ? history() : Reach::OwnTables;
  return read(reach, csns, records, failures);
}

int32_t CAlarmLogMgr::queryByIndex(const CsnList& csns, AlmRecordMap& records,
                                   FailedIds& failures) const {
  return read(Reach::OwnTables, csns, records, failures);
}

int32_t CAlarmLogMgr::queryHisAlmToFile(const ClientOPInfo_t& client, const SortKeys& sortKeys,
                                        int32_t start, int32_t count, const std::string& path,
                                        int32_t& written, const TargetConditionCode& condition,
                                        int32_t limit) const {
  traceInfo("CAlarmLogMgr::queryHisAlmToFile, %s exports to %s", client.UserName, path);
  written = 0;
  if (!IsDeleteStatusIdle()) return Result::LogBeingDeleted;
  std::deque<int32_t> csns;
  int32_t result = readIndex(history(), sortKeys, condition, limit, csns);
  if (result != Result::Ok) return result;
  // A negative start counts as 0, and one past the end leaves no CSNs, which gives a file with
  // only the header.
  csns.erase(csns.begin(), csns.begin() + std::clamp<ptrdiff_t>(start, 0, std::ssize(csns)));
  // Only ever shortens the list, since growing it would add CSNs of 0. Of 10 CSNs, start 8 and
  // count 5 leave the last 2.
  if (count > 0 && count < std::ssize(csns)) csns.resize(count);

  const std::string unfinished = path + ".part";
  result = writeCsv(csns, unfinished, written);
  std::error_code error;
  // The file gets its real name only once it is complete and closed, so a reader of the path never
  // meets half an export.
  if (result == Result::Ok) std::filesystem::rename(unfinished, path, error);
  if (result == Result::Ok && !error) return Result::Ok;

  traceError("CAlarmLogMgr::queryHisAlmToFile, %s was not written", path);
  std::filesystem::remove(unfinished, error);
  // Batches may have been counted before the failure, but no file is left that holds them.
  written = 0;
  // The result is still Ok when only the rename failed, so that case has to be turned into Fail.
  return result == Result::Ok ? Result::Fail : result;
}

void CAlarmLogMgr::filterAlarmMapByMORight(AlmRecordMap& records, const StringList& operations,
                                           const SecurityToken& token, FailedIds& failures) const {
  const CMOAuditBase& audit = *CMOAuditMgr::instance()->getMoAudit();
  const auto objectOf = [](const AlmRecord_t& record) { return record.FDN; };
  removeRefused(records, failures, objectOf, [&](const std::string& fdn) {
    // One permitted operation is enough to keep a record, and an empty list of operations permits
    // none.
    return std::ranges::any_of(operations, [&](const std::string& operation) {
      return audit.hasOperationRight(fdn, operation, token);
    });
  });
}

int32_t CAlarmLogMgr::writeCsv(const std::deque<int32_t>& csns, const std::string& path,
                               int32_t& written) const {
  std::ofstream file(path, std::ios::binary);
  file << kCsvHeader;
  for (auto first = csns.begin(); file && first != csns.end();) {
    // Taking the minimum keeps the iterator from passing the end: 4,500 CSNs are read as 2,000,
    // 2,000 and 500.
    const auto last = first + std::min(kRecordsPerRead, csns.end() - first);
    AlmRecordList alarms;
    // Records can vanish between the index and this read. They are left out without failing the
    // export, and `written` counts only the records that were read.
    FailedIds deletedMeanwhile;
    const int32_t result = read(history(), {first, last}, alarms, deletedMeanwhile);
    if (result != Result::Ok) return result;
    for (const AlmRecord_t& alarm : alarms) file << csvLine(alarm);
    written += static_cast<int32_t>(alarms.size());
    first = last;
  }
  // Closing flushes what is still buffered, so the stream is tested only afterwards; a full disk
  // may show up no earlier than here.
  file.close();
  return file ? Result::Ok : Result::Fail;
}

}  // namespace Zovoru
