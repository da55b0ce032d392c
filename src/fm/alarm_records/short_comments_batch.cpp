// One comment on many records, with one write to each store.
#include <new>
#include <unordered_set>

#include "fm/query_task.h"
#include "fm/short_comments.h"
#include "platform/base/memory.h"
#include "platform/host/object_rights.h"
#include "platform/sql/pool.h"
#include "platform/store/event_log.h"
#include "src/fm/alarm_records/comment_writes.h"

namespace Zovoru {
namespace {

using namespace CommentWrites;

constexpr uint32_t kMaxPendingChanges = 1000000;

// Keeps the first occurrence of each CSN and the order of the list: 5, 3, 5 becomes 5, 3. The set
// starts with a bucket count taken from the list, which saves rehashing.
CsnList withoutRepeats(const CsnList& csns) {
  std::unordered_set<int32_t> seen(csns.size());
  CsnList distinct;
  for (const int32_t csn : csns) {
    if (seen.insert(csn).second) distinct.push_back(csn);
  }
  return distinct;
}

// After a failed lookup nobody knows whether the CSNs without a record exist, so they are filed.
AlmRecordMap lookUp(const CsnList& csns, int32_t category, FailedIds& failures) {
  AlmRecordMap records;
  const int32_t result = g_AlarmQueryTask
                             ? g_AlarmQueryTask->queryMapAlmEvtsByCsns(csns, category, records)
                             : Result::Fail;
  if (result == Result::Ok) return records;
  for (const int32_t csn : csns) {
    if (!records.contains(csn)) addFailedId(failures, csn, result);
  }
  return records;
}

// Sorts the alarms changed without error by where their rows are to be written: current for those
// held in memory, logged for the others.
struct Whereabouts {
  CsnList current;
  CsnList logged;
};

// Changes the alarms one by one, since the flag word depends on each alarm's own record. A failure
// is filed and the loop goes on; the failed CSN enters neither list, so neither store is written
// for it.
Whereabouts changeEachInMemory(const AlmRecordMap& alarms, const AlarmComment& comment,
                               FailedIds& failures) {
  Whereabouts found;
  // One request serves the whole loop. The 0 and the flag word are placeholders that each round
  // overwrites.
  AlarmAttribute_t request = requestFor({0}, comment, "");
  // Relies on requestFor placing the flag word last. Attributes must not grow or shrink while this
  // reference is in use.
  std::string& flagWord = request.Attributes.back().Value;
  for (const auto& [csn, alarm] : alarms) {
    request.Csns.front() = csn;
    flagWord = newFlagWord(alarm, comment);
    // Fresh in each round, so that its being empty speaks for this alarm alone.
    CsnList notHeld;
    // Not queued, because writeCurrentAlarms stores the held alarms together afterwards.
    if (const int32_t result = changeInMemory(request, notHeld, /*queue=*/false);
        result != Result::Ok) {
      addFailedId(failures, csn, result);
    } else {
      (notHeld.empty() ? found.current : found.logged).push_back(csn);
    }
  }
  return found;
}

void writeCurrentAlarms(const AlarmAttribute_t& request, FailedIds& failures) {
  if (request.Csns.empty()) return;
  const int32_t result = CurAlmMgr::instance()->modAlmAttr(request);
  // The write gives one result for the whole list, so on failure every CSN in it is filed under
  // that code.
  if (result != Result::Ok) mergeFailures(failures, {{result, request.Csns}});
}

void writeLoggedAlarms(const AlarmAttribute_t& request, FailedIds& failures) {
  if (request.Csns.empty()) return;
  // Files the failed CSNs into failures itself, so only the trace is left to do here.
  const int32_t result = changeInAlarmLog(request, failures);
  if (result == Result::Ok) return;
  traceError(
      "CAlmShortCommentMgr::batchChangeAlarmComment CAlarmLogMgr::instance ()->setAlarmAttribute "
      "fail, Rtn: %d",
      result);
}

}  // namespace

int32_t CAlmShortCommentMgr::batchOpAlarmComment(const ClientOPInfo_t& client, const CsnList& csns,
                                                 const std::string& comment, int32_t category,
                                                 FailedIds& failures) const {
  return answeringOutOfMemory("CAlmShortCommentMgr::batchOpAlarmComment", [&] {
    return commentAll(client, csns, comment, category, failures);
  });
}

// Removes repeats, drops the records that the client may not change, and writes the rest to the
// store of the category. Refused records go straight into the caller's failures, while those of
// the write are gathered apart, so that they can be counted against the records really tried.
int32_t CAlmShortCommentMgr::commentAll(const ClientOPInfo_t& client, const CsnList& csns,
                                        const std::string& comment, int32_t category,
                                        FailedIds& failures) {
  const AlarmComment change = commentBy(client.UserID, comment);
  const bool moAudit = CMOAuditMgr::instance()->isMOAudit();
  const int32_t exemption = CMOAuditBase::NoNeedCheckUserMORight(client);
  CsnList work = withoutRepeats(csns);
  size_t leftOut = 0;
  // Without MO audit and with an exemption of Ok, no right is checked and the lookup for it is
  // saved.
  if (moAudit || exemption != Result::Ok) {
    const int32_t result = keepPermitted(client, category, exemption, moAudit, work, failures);
    if (result != Result::Ok) return result;
    leftOut = csns.size() - work.size();
  }

  // Event goes to the event log; any other category is treated as alarms.
  FailedIds unchanged = category == RecordType::Event ? batchChangeEventComment(work, change)
                                                      : batchChangeAlarmComment(work, change);
  if (unchanged.empty()) return leftOut == 0 ? Result::Ok : Result::Partial;
  // Counted before the entries are handed over to the caller's map.
  const size_t failed = countFailedIds(unchanged);
  moveFailures(failures, unchanged);
  traceInfo("CAlmShortCommentMgr::batchChangeAlarmEventComment fail. size = %d, iCategory = %d.",
            leftOut + failed, category);
  // Fail means that no record tried was changed. With 4 tried, 1 failure gives Partial and 4 give
  // Fail.
  return failed < work.size() ? Result::Partial : Result::Fail;
}

// Narrows csns to the records that pass the checks in force. Fail means that no record was found,
// NoRight that records were found but none was left.
int32_t CAlmShortCommentMgr::keepPermitted(const ClientOPInfo_t& client, int32_t category,
                                           int32_t exemption, bool moAudit, CsnList& csns,
                                           FailedIds& failures) {
  AlmRecordMap records = lookUp(csns, category, failures);
  if (records.empty()) {
    traceError(
        "CAlmShortCommentMgr::batchChangeAlarmComment, queryByIndex, query no alarms! Category is "
        "%ld, ",
        category);
    return Result::Fail;
  }
  if (exemption != Result::Ok) filterUserMORight(records, client, failures, exemption);
  if (moAudit) {
    CAlarmLogMgr::instance()->filterAlarmMapByMORight(records, {kUpdateOperation, kAddOperation},
                                                      client.Token, failures);
  }
  // Refilled from the map, so a CSN without a record drops out too, and the order becomes that of
  // the map.
  csns.clear();
  for (const auto& [csn, record] : records) csns.push_back(csn);
  if (!csns.empty()) return Result::Ok;
  traceInfo("CAlmShortCommentMgr::batchChangeAlarmComment, all alarms has no right!");
  return Result::NoRight;
}

void CAlmShortCommentMgr::filterUserMORight(AlmRecordMap& records, const ClientOPInfo_t& client,
                                            FailedIds& failures, int32_t exemption) {
  const auto neOf = [](const AlmRecord_t& record) { return record.getNE().FDN; };
  removeRefused(records, failures, neOf, [&](const std::string& ne) {
    // True lets the records of this NE stay. NoObjectRights refuses them at once, without asking
    // for the single NE.
    return exemption != Result::NoObjectRights &&
           CMOAuditBase::CheckUserMORight(client, ne) == Result::Ok;
  });
}

// Changes memory first and the stores second: the alarms are looked up, changed one by one in
// memory, and then written with one request for the held ones and one for the logged ones. Returns
// the CSNs that failed, by result code.
FailedIds CAlmShortCommentMgr::batchChangeAlarmComment(const CsnList& csns,
                                                       const AlarmComment& comment) {
  const FunctionTrace scope("CAlmShortCommentMgr::batchChangeAlarmComment");
  if (csns.empty()) return {};
  const uint32_t pending = CurAlmMgr::instance()->getDoingModBufSize();
  // Refuses the whole batch before anything is changed. At 999999 pending changes it still goes
  // ahead; at 1000000 every CSN is filed under Fail.
  if (pending >= kMaxPendingChanges) {
    traceError(
        "CAlmShortCommentMgr::batchChangeAlarmComment, CurAlmMgr buff size is full, size: %d",
        pending);
    return {{Result::Fail, csns}};
  }
  FailedIds failures;
  const AlmRecordMap alarms = lookUp(csns, RecordType::Alarm, failures);
  // One statement covers many rows with differing flags, so the flag is given as a database
  // expression and not as the word of one record. Both requests are complete but for their CSNs
  // before memory is touched, so running out of memory here leaves nothing to undo.
  AlarmAttribute_t toCurrent = requestFor({}, comment, setFlagForDBRecords(comment.Flag));
  AlarmAttribute_t toLog = toCurrent;
  try {
    auto [current, logged] = changeEachInMemory(alarms, comment, failures);
    toCurrent.Csns = std::move(current);
    toLog.Csns = std::move(logged);
  } catch (const std::bad_alloc&) {
    // The first step has changed some of them in memory, and the second is not coming.
    CurAlmMgr::instance()->dropMemoryChanges(csns);
    // Passed on to answeringOutOfMemory in batchOpAlarmComment.
    throw;
  }
  writeCurrentAlarms(toCurrent, failures);
  writeLoggedAlarms(toLog, failures);
  return failures;
}

FailedIds CAlmShortCommentMgr::batchChangeEventComment(const CsnList& csns,
                                                       const AlarmComment& comment) {
  const FunctionTrace scope("CAlmShortCommentMgr::batchChangeEventComment");
  const CEventLogMgr& log = *CEventLogMgr::instance();
  // Only the messages depend on this read, and the write files the unknown CSNs itself.
  AlmRecordMap before;
  FailedIds unknown;
  // The result is ignored on purpose: a failed read costs the messages, but the comment is still
  // written.
  std::ignore = log.queryByIndex(csns, before, unknown);

  // The messages are made before the write, so that a stored change is always announced.
  ChangeOp change = changedEvents(csns, before, comment);
  FailedIds failures;
  const int32_t result =
      log.setAlarmAttribute(requestFor(csns, comment, setFlagForDBRecords(comment.Flag)), failures);
  // Only Fail holds back the messages. After another code, sendEvent2Client takes out the events
  // listed in failures and announces the rest.
  if (result == Result::Fail) {
    traceError(
        "CAlmShortCommentMgr::batchChangeEventComment, CEventLogMgr::setAlarmAttribute fail, Rtn: "
        "%d",
        result);
  } else {
    sendEvent2Client(csns, change, failures);
  }
  return failures;
}

// Picks the expression that sets or clears the comment flag within the database, in the form for
// its type. Any flag other than kCommentBit clears it.
std::string CAlmShortCommentMgr::setFlagForDBRecords(int32_t commentFlag) {
  const bool oracle = CDBMaintain::instance()->getDBType() == CDBMaintain::kOracleDBType;
  if (commentFlag == kCommentBit) return oracle ? FlagExpression::OracleSet : FlagExpression::Set;
  return oracle ? FlagExpression::OracleClear : FlagExpression::Clear;
}

}  // namespace Zovoru
