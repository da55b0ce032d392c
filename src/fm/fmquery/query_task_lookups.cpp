// Reading records without a query buffer. None of this takes the task's lock.
#include "fm/query_task.h"
#include "platform/base/trace.h"
#include "platform/store/alarm_log.h"
#include "platform/store/current_alarms.h"
#include "platform/store/event_log.h"

namespace Zovoru {
namespace {

int32_t tracingFailure(TraceFormat<1> format, int32_t result) {
  if (result != Result::Ok) traceError(format, result);
  return result;
}

int32_t awaitArrivalInLog(const CsnList& csns) {
  CurAlmMgr& current = *CurAlmMgr::instance();
  return current.isDumpingLogs(csns) ? current.storeIntoDB(StoreMode::MovingAlarms) : Result::Ok;
}

int32_t readHistory(const CsnList& csns, bool currentFirst, AlmRecordList& records,
                    FailedIds& failures) {
  CsnList notCurrent;
  if (currentFirst) {
    AlarmForLstVisitor visitor(records, notCurrent);
    const int32_t result = CurAlmMgr::instance()->visitCurrentAlarmByLogId(csns, visitor);
    if (result != Result::Ok) return result;
  }
  return tracingFailure(
      "CAlmQueryTask::getAlmsByCsns, CAlarmListMgr, ret=%d",
      CAlarmLogMgr::instance()->queryByIndex(AlarmLogRead::History,
                                             currentFirst ? notCurrent : csns, records, failures));
}

int32_t readAlarms(const CsnList& csns, AlmRecordList& records, FailedIds& failures) {
  CsnList notCurrent;
  AlarmForLstVisitor visitor(records, notCurrent);
  int32_t result = CurAlmMgr::instance()->visitCurrentAlarmByLogId(csns, visitor);
  if (result != Result::Ok) {
    traceInfo(
        "CAlmQueryTask::queryListAlmEvtsByCsns, CurAlmMgr::visitCurrentAlarmByLogId fail, "
        "iCategory: %d, Rtn: %d",
        RecordType::Alarm, result);
    return result;
  }
  if (result = awaitArrivalInLog(notCurrent); result != Result::Ok) return result;
  return tracingFailure(
      "CAlmQueryTask::queryListAlmEvtsByCsns, CAlarmLogMgr::queryByIndex fail, Rtn: %d",
      CAlarmLogMgr::instance()->queryByIndex(AlarmLogRead::Lookup, notCurrent, records, failures));
}

int32_t readAlarms(const CsnList& csns, AlmRecordMap& records, FailedIds& failures) {
  CsnList notCurrent;
  AlarmForMapVisitor visitor(records, notCurrent);
  int32_t result = CurAlmMgr::instance()->visitCurrentAlarmByLogId(csns, visitor);
  if (result != Result::Ok) {
    traceInfo(
        "CAlmQueryTask::queryMapAlmEvtsByCsns, CurAlmMgr::visitCurrentAlarmByLogId fail, Rtn: %d",
        result);
    return result;
  }
  if (result = awaitArrivalInLog(notCurrent); result != Result::Ok) return result;
  return tracingFailure(
      "CAlmQueryTask::queryMapAlmEvtsByCsns, CAlarmLogMgr::queryByIndex fail Rtn: %d",
      CAlarmLogMgr::instance()->queryByIndex(notCurrent, records, failures));
}

void traceMissing(bool askedEvents, size_t asked, size_t found, size_t codes) {
  constexpr TraceFormat<3> kAlarmsNoneFound =
      "CAlmQueryTask::getAlmsByCsnsNB, query alarms return fail, input csns size: %d, alarmseq "
      "size: %d, errseq size: %d.";
  constexpr TraceFormat<3> kAlarmsSomeFound =
      "CAlmQueryTask::getAlmsByCsnsNB, query alarms return hok, input csns size: %d, alarmseq "
      "size: %d, errseq size: %d.";
  constexpr TraceFormat<3> kEventsNoneFound =
      "CAlmQueryTask::getAlmsByCsnsNB, query events return fail, input csns size: %d, alarmseq "
      "size: %d, errseq size: %d.";
  constexpr TraceFormat<3> kEventsSomeFound =
      "CAlmQueryTask::getAlmsByCsnsNB, query events return hok, input csns size: %d, alarmseq "
      "size: %d, errseq size: %d.";
  if (askedEvents) {
    traceError(found == 0 ? kEventsNoneFound : kEventsSomeFound, asked, found, codes);
  } else {
    traceError(found == 0 ? kAlarmsNoneFound : kAlarmsSomeFound, asked, found, codes);
  }
}

}  // namespace

int32_t CAlmQueryTask::getAlmsByCsns(int32_t category, const CsnList& csns, int32_t flag,
                                     AlmRecordList& records, CsnList& missing) const {
  records.clear();
  FailedIds failures;
  int32_t result = Result::Fail;
  if (category == LogCategory::CurrentAlarms) {
    result = CurAlmMgr::instance()->getAlarmByIndex(csns, records, failures);
  } else if (category == LogCategory::Events) {
    result = tracingFailure("CAlmQueryTask::getAlmsByCsns, CEventLogMgr, ret=%d",
                            CEventLogMgr::instance()->queryByIndex(csns, records, failures));
  } else if (category == LogCategory::HistoryAlarms) {
    result = readHistory(csns, flag == kCurrentFirst, records, failures);
  } else {
    traceError("CAlmQueryTask::getAlmsByCsns, error logtype=%d", category);
  }
  for (auto& [code, filed] : failures) missing.splice(missing.end(), filed);
  return result;
}

int32_t CAlmQueryTask::queryListAlmEvtsByCsns(const CsnList& csns, int32_t category,
                                              AlmRecordList& records, FailedIds& failures) const {
  if (category == RecordType::Alarm) return readAlarms(csns, records, failures);
  if (category == RecordType::Event) {
    return tracingFailure(
        "CAlmQueryTask::queryListAlmEvtsByCsns, CEventLogMgr::queryByIndex fail, Rtn: %d",
        CEventLogMgr::instance()->queryByIndex(csns, records, failures));
  }
  traceInfo("CAlmQueryTask::queryAlmEventsByCsns invalid iCategory: %d", category);
  return Result::Fail;
}

int32_t CAlmQueryTask::queryMapAlmEvtsByCsns(const CsnList& csns, int32_t category,
                                             AlmRecordMap& records) const {
  FailedIds failures;
  if (category == RecordType::Alarm) return readAlarms(csns, records, failures);
  if (category == RecordType::Event) {
    return tracingFailure(
        "CAlmQueryTask::queryMapAlmEvtsByCsns, CEventLogMgr::queryByIndex fail Rtn: %d",
        CEventLogMgr::instance()->queryByIndex(csns, records, failures));
  }
  traceInfo("CAlmQueryTask::queryMapAlmEvtsByCsns invalid alarm Category: %d", category);
  return Result::Fail;
}

int32_t CAlmQueryTask::getAlmsByCsnsNB(const CsnList& csns, AlmRecordList& records) const {
  const FunctionTrace scope("Enter CAlmQueryTask::getAlmsByCsnsNB");
  if (csns.empty()) {
    traceError("CAlmQueryTask::getAlmsByCsnsNB csnSeq is empty!");
    return Result::InvalidInput;
  }
  records.clear();
  FailedIds failures;
  int32_t result = queryListAlmEvtsByCsns(csns, RecordType::Alarm, records, failures);
  if (result != Result::Ok || failures.empty()) return result;

  // The stores file what they do not hold under RecordNotHeld; those may be events.
  auto notAlarms = failures.extract(Result::RecordNotHeld);
  const bool askedEvents = !notAlarms.empty();
  if (askedEvents) {
    result = queryListAlmEvtsByCsns(notAlarms.mapped(), RecordType::Event, records, failures);
    if (result != Result::Ok || failures.empty()) return result;
  }
  traceMissing(askedEvents, csns.size(), records.size(), failures.size());
  return records.empty() ? Result::Fail : Result::Partial;
}

int32_t CAlmQueryTask::queryHisAlmToFile(const ClientOPInfo_t& client, const SortKeys& sortKeys,
                                         int32_t start, int32_t count, const std::string& path,
                                         int32_t& written, const TargetConditionCode& condition,
                                         int32_t limit) const {
  return CAlarmLogMgr::instance()->queryHisAlmToFile(client, sortKeys, start, count, path, written,
                                                     condition, limit);
}

int32_t CAlmQueryTask::queryAlarmByCond(const SortKeys& sortKeys,
                                        const TargetConditionCode& condition, uint32_t limit,
                                        AlmRecordPtrList& alarms) {
  const FunctionTrace scope("CAlmQueryTask::queryAlarmByCond");
  return CurAlmMgr::instance()->queryAlarm(condition, sortKeys, limit, alarms);
}

}  // namespace Zovoru
