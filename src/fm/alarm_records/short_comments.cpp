// The comment of one record, and the messages about changed events.
#include "fm/short_comments.h"

#include <algorithm>

#include "fm/query_task.h"
#include "platform/base/memory.h"
#include "platform/host/events.h"
#include "platform/host/object_rights.h"
#include "platform/host/rights.h"
#include "platform/store/event_log.h"
#include "src/fm/alarm_records/comment_writes.h"

namespace Zovoru {
namespace {

using namespace CommentWrites;

// The fault post-processing messages, and the alarm-event flag of the records in them.
constexpr int32_t kRecordsAsTheyWere = 11;
constexpr int32_t kRecordsAsChanged = 5;
constexpr int8_t kChangedEvent = 2;

// The CSNs filed under any code. It reads the map where it stands, so that it allocates nothing.
class ErrCsns {
 public:
  explicit ErrCsns(const FailedIds& failures) : m_failures(failures) {}

  // Searches the list of each code in turn. With 4 and 9 filed under one code and 6 under another,
  // 6 is found and 5 is not.
  bool contains(int32_t csn) const {
    return std::ranges::any_of(m_failures, [&](const auto& entry) {
      return std::ranges::find(entry.second, csn) != entry.second.end();
    });
  }
  // Each CSN is filed once.
  size_t size() const { return static_cast<size_t>(countFailedIds(m_failures)); }

 private:
  // Refers to the caller's map, which must outlive this object.
  const FailedIds& m_failures;
};

ErrCsns getErrCsns(const FailedIds& failures) { return ErrCsns(failures); }

// Both copies keep the author and the time of the stored comment.
void addChangedEvent(AlmRecord_t event, const AlarmComment& comment, ChangeOp& change) {
  // The event is taken by value, so the caller's record keeps its flag and comment. The flag is
  // set before the first copy is made, so both copies carry it.
  event.setAlarmEventFlag(kChangedEvent);
  // Has to come before the comment is changed, or the earlier state would be lost.
  change.Before.push_back(makeRecordPtr(event));
  event.Comment.Flag = setParamFlag(event.getFlag(), comment.Flag);
  event.Comment.Text = comment.Text;
  change.After.push_back(makeRecordPtr(std::move(event)));
}

// Tries the alarms in memory first. The request holds one CSN, so an empty notHeld means that the
// alarm was found there and its queued change has to be stored; otherwise the alarm log is changed
// instead.
int32_t changeAlarm(const AlarmAttribute_t& request) {
  CsnList notHeld;
  int32_t result = changeInMemory(request, notHeld, /*queue=*/true);
  if (result != Result::Ok) return result;
  if (notHeld.empty()) return CurAlmMgr::instance()->storeIntoDB(StoreMode::PendingChanges);
  // Not passed on: with a single CSN the result alone tells whether the change failed.
  FailedIds failures;
  result = changeInAlarmLog(request, failures);
  if (result == Result::Ok) return result;
  traceError("CAlarmLogMgr::instance ()->setAlmAttr fail, Rtn: %d", result);
  return result;
}

int32_t changeEvent(const AlarmAttribute_t& request) {
  FailedIds failures;
  const int32_t result = CEventLogMgr::instance()->setAlarmAttribute(request, failures);
  if (result == Result::Ok) return result;
  traceError("CAlmShortCommentMgr::setShortComment, CEventLogMgr::setAlarmAttribute fail, Rtn: %d",
             result);
  return result;
}

}  // namespace

// Sets the three outputs whatever the result, so a caller has to look at the result to tell a
// record without a comment from a failed query.
int32_t CAlmShortCommentMgr::getAlarmComment(int32_t csn, std::string& comment,
                                             std::string& operatorName, int32_t& utc,
                                             int32_t category) const {
  const FunctionTrace scope("CAlmShortCommentMgr::getAlarmComment");
  AlmRecordList records;
  FailedIds unknown;
  // Without a query task the answer is Fail, and the list of records stays empty.
  const int32_t result =
      g_AlarmQueryTask ? g_AlarmQueryTask->queryListAlmEvtsByCsns({csn}, category, records, unknown)
                       : Result::Fail;
  if (result == Result::Fail) {
    traceInfo(
        "CAlmShortCommentMgr::getAlarmComment can't query comment, lCsn: %d, lRtn:%d, "
        "AlmRecs.size():%d",
        csn, result, records.size());
  }
  // One CSN was asked for, so the first record is the one wanted. Without a record, a default
  // comment fills the outputs.
  const AlarmComment found = records.empty() ? AlarmComment{} : records.front().Comment;
  comment = found.Text;
  utc = found.Utc;
  // The user lookup is skipped for operator 0 and while g_UserMaintain is null.
  operatorName =
      found.Operator != 0 && g_UserMaintain ? g_UserMaintain->GetUserNameA(found.Operator) : "";
  return result;
}

// Either the add or the update right is enough. The rights are checked on fdn; neFdn serves only
// the trace.
bool CAlmShortCommentMgr::hasMoRight(const std::string& fdn, const std::string& neFdn,
                                     const SecurityToken& token) const {
  const CMOAuditBase& audit = *CMOAuditMgr::instance()->getMoAudit();
  const bool mayAdd = audit.hasOperationRight(fdn, kAddOperation, token);
  const bool mayUpdate = audit.hasOperationRight(fdn, kUpdateOperation, token);
  if (mayAdd || mayUpdate) return true;
  traceInfo(
      "CAlmShortCommentMgr::hasMoRight strNefdn:%s, has no  add or update short comment right.",
      neFdn);
  return false;
}

int32_t CAlmShortCommentMgr::setAlarmEventComment(int32_t userId, const AlmRecord_t& record,
                                                  const std::string& comment,
                                                  int32_t& changeKind) const {
  // Set before any work, so that a failure, running out of memory included, leaves None behind.
  changeKind = CommentChangeKind::None;
  return answeringOutOfMemory("CAlmShortCommentMgr::setAlarmEventComment",
                              [&] { return setComment(userId, record, comment, changeKind); });
}

// Works out the kind of change from the comment in the record passed in and the new text. From "a"
// to "b" is Replaced, from nothing to "b" is Added, and from "a" to nothing is Cleared. Setting
// "a" over "a" is still written and counts as Replaced.
int32_t CAlmShortCommentMgr::setComment(int32_t userId, const AlmRecord_t& record,
                                        const std::string& comment, int32_t& changeKind) {
  const FunctionTrace scope("CAlmShortCommentMgr::changeAlarmComment  ");
  traceInfo("CAlmShortCommentMgr::setAlarmComment lCsn: %d, strComment.length():%d",
            record.getLogId(), comment.length());
  const bool hadComment = !record.Comment.Text.empty();
  // Nothing to clear: no write and no message, and the kind stays None.
  if (!hadComment && comment.empty()) return Result::Ok;
  const int32_t result = setShortComment(record, commentBy(userId, comment));
  if (result != Result::Ok) return result;
  if (comment.empty()) {
    changeKind = CommentChangeKind::Cleared;
  } else {
    changeKind = hadComment ? CommentChangeKind::Replaced : CommentChangeKind::Added;
  }
  return result;
}

// Chooses the store by the type of the record. Alarms go to changeAlarm and send no message from
// here; events are written to the event log and then announced; another type is refused with Fail.
int32_t CAlmShortCommentMgr::setShortComment(const AlmRecord_t& record,
                                             const AlarmComment& comment) {
  const FunctionTrace scope("CAlmShortCommentMgr::setShortComment");
  const auto request = requestFor({record.getLogId()}, comment, newFlagWord(record, comment));
  if (record.LogType == RecordType::Alarm) return changeAlarm(request);
  if (record.LogType != RecordType::Event) {
    traceInfo("CAlmShortCommentMgr::setShortComment, invalid logType: %d", record.LogType);
    return Result::Fail;
  }
  // The messages are made before the write, so that a stored change is always announced.
  ChangeOp change;
  addChangedEvent(record, comment, change);
  // On failure the prepared messages are dropped with the local change, so clients hear nothing of
  // an event that kept its old comment.
  if (const int32_t result = changeEvent(request); result != Result::Ok) return result;
  processChangeOp(change);
  return Result::Ok;
}

// Makes the messages for a batch in the order of csns. A CSN without a record in before gets none:
// for CSNs 4 and 7 with a record for 7 alone, Before and After hold one entry each.
ChangeOp CAlmShortCommentMgr::changedEvents(const CsnList& csns, const AlmRecordMap& before,
                                            const AlarmComment& comment) {
  ChangeOp change;
  for (const int32_t csn : csns) {
    const auto event = before.find(csn);
    if (event != before.end()) addChangedEvent(event->second, comment, change);
  }
  return change;
}

// Leaves out the failed events without allocating, since the others are stored already.
void CAlmShortCommentMgr::sendEvent2Client(const CsnList& csns, ChangeOp& change,
                                           const FailedIds& failures) {
  const ErrCsns failed = getErrCsns(failures);
  const auto hasFailed = [&](const AlmRecordPtr& event) { return failed.contains(event->LogId); };
  // The same test runs on both lists, so they keep matching. If 7 failed out of 4, 7 and 9, both
  // keep 4 and 9; if all three failed, both end up empty and nothing is sent.
  change.Before.remove_if(hasFailed);
  change.After.remove_if(hasFailed);
  processChangeOp(change);
  traceInfo("CAlmShortCommentMgr::batchChangeAlmEventComment, LogId size: %d, failedCsn size: %d",
            csns.size(), failed.size());
}

// Sends the earlier state of the events first and the changed state second, each list in one
// message with its own code.
void CAlmShortCommentMgr::processChangeOp(const ChangeOp& change) {
  const auto send = [](int32_t code, const AlmRecordPtrList& records, TraceFormat<2> message) {
    // An empty list sends no message and leaves no trace.
    if (records.empty()) return;
    CFMMessageSendTool::instance()->sendFaultPostProcessMessage(code, records);
    traceInfo(message, code, records.size());
  };
  send(kRecordsAsTheyWere, change.Before,
       "CAlmShortCommentMgr::ChangeOp, the code of massage is: %d, rec size: %d");
  send(kRecordsAsChanged, change.After,
       "CAlmShortCommentMgr::setAlmAttr, the code of massage is: %d, rec size: %d");
}

}  // namespace Zovoru
