/*
 * Holds batch alarm operations by session and task id while their CSNs are worked off in chunks,
 * and reports the outcome to the audit when an operation ends. InitOperateBuff stores the CSNs,
 * BuffMgr moves out the next chunk, and SetOperateRst folds in each chunk's result and ends the
 * operation at the last chunk or on cancel. The session clean calls end what is left over. m_lock
 * guards the stored operations and also m_starts, the list through which a clean reaches an
 * operation still being set up.
 */
#include "fm/batch_operation_buffers.h"

#include <algorithm>
#include <array>

#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

// One row maps the type a client gives to the type kept with the operation, its audit name and its
// serial type.
struct OperationType {
  int32_t given;
  int32_t stored;
  const char* name;
  AuditName serialType = AuditName::SerialNumber;
};

constexpr const char* kClear = "Clear_Current_Active_Alm";
constexpr const char* kClearOnServer = "Clear_Current_Active_Alm_NO_TO_DEV";
constexpr const char* kConfirm = "Confirm_Current_Active_Alm";
constexpr const char* kUnconfirm = "Unconfirm_Current_Active_Alm";
constexpr const char* kCheck = "Alm_Check_If_Exist";
constexpr const char* kComment = "Update_Alm_Comment";

// Types 20 to 23 are kept as 7, 8, 9 and 12 and share their names. A type without a row, such as
// 3, is refused when the operation starts.
constexpr auto kOperationTypes = std::to_array<OperationType>({
    {0, 0, kClear},
    {1, 1, kConfirm},
    {2, 2, kUnconfirm},
    {5, 5, kCheck},
    {7, 7, kConfirm},
    {8, 8, kUnconfirm},
    {9, 9, kClear},
    {10, 10, kCheck},
    {11, 11, kClearOnServer},
    {12, 12, kClearOnServer},
    {13, 13, "Lock_Alarm_List", AuditName::LockListSerialNumber},
    {14, 14, "Unlock_Alarm_List", AuditName::LockListSerialNumber},
    {15, 15, kComment},
    {17, 17, kComment},
    {20, 7, kConfirm},
    {21, 8, kUnconfirm},
    {22, 9, kClear},
    {23, 12, kClearOnServer},
});

// Searches by the given type, not the stored one, and returns nullptr for a type without a row.
const OperationType* findOperationType(int32_t type) {
  const auto* found = std::ranges::find(kOperationTypes, type, &OperationType::given);
  return found == kOperationTypes.end() ? nullptr : found;
}

// Reduces a chunk's result to ok, partial, cancelled or Fail. Two chunks with different error
// codes therefore both count as Fail, and combine does not turn them into Partial.
int32_t asChunkResult(int32_t result) {
  if (Result::isOkOrPartial(result) || result == Result::Cancelled) {
    return result;
  }
  traceError("CTCBuffMgr::SetOperateRst, lRetVal is :%d", result);
  return Result::Fail;
}

}  // namespace

ACE_Thread_Mutex CTCBuffMgr::m_instanceMutex;
Singleton<CTCBuffMgr> CTCBuffMgr::m_pInstance{m_instanceMutex};

CTCBuffMgr* CTCBuffMgr::Instance() { return m_pInstance.get(); }

void CTCBuffMgr::Destroy() { m_pInstance.destroy(); }

int32_t CTCBuffMgr::InitOperateBuff(const ClientOPInfo_t& client, CsnList csns, int32_t chunkCount,
                                    char operationType, const std::string& taskId) {
  const FunctionTrace scope("CTCBuffMgr::InitOperateBuff");
  std::string name;
  // Must come first: it rejects types without a row, and the table lookup further down is
  // dereferenced without a check.
  if (getOperateName(operationType, name) != Result::Ok) {
    traceError("InitOperateBuff,getOperateName");
    return Result::Fail;
  }
  // The session may be cleaned while the audit texts are looked up.
  const auto start = beginStart(client.SessionID);
  // The total and the first CSN have to be read before the list is moved into pending. The total
  // stays fixed while pending shrinks with each chunk.
  TCOperateBuff_t operation{.total = static_cast<uint32_t>(csns.size()),
                            .operationType = findOperationType(operationType)->stored,
                            .chunkCount = chunkCount,
                            .detail = csns.empty() ? L"" : changeNumber2Wstring(csns.front())};
  operation.pending = std::move(csns);
  try {
    operation.auditInfo = makeAuditInfo(client.Token, name);
  } catch (...) {
    // Without this the entry in m_starts would outlive the failed call. The exception still
    // reaches the caller.
    Write_Lock_Guard guard(m_lock);
    endStart(start);
    throw;
  }
  traceInfo("CTCBuffMgr::InitOperateBuff, user name:%s, session id:%d, taskID:%s,operate info:%s",
            client.UserName, client.SessionID, taskId, name);

  // The check for a clean and the storing share one lock hold. If the lock were released between
  // them, a clean could slip in and miss the operation.
  Write_Lock_Guard guard(m_lock);
  if (endStart(start)) {
    traceError("CTCBuffMgr::InitOperateBuff, session id:%d was cleaned meanwhile",
               client.SessionID);
    return Result::Cancelled;
  }
  keep({client.SessionID, taskId}, std::move(operation));
  return Result::Ok;
}

int32_t CTCBuffMgr::BuffMgr(int32_t SN, uint32_t sessionId, CsnList& chunk,
                            const std::string& taskId) {
  const FunctionTrace scope("CTCBuffMgr::BuffMgr");
  // A cancel is answered before any lookup and leaves the operation stored; it ends when
  // SetOperateRst is called with kCancel too.
  if (SN == kCancel) {
    traceInfo("CTCBuffMgr::BuffMgr, cancel operation, SN:%d", SN);
    return Result::Cancelled;
  }
  Write_Lock_Guard guard(m_lock);
  const auto found = m_mapTCBuff.find({sessionId, taskId});
  if (found == m_mapTCBuff.end()) {
    traceError("CTCBuffMgr::BuffMgr, not find buff, session id:%ld", sessionId);
    return Result::Fail;
  }
  CsnList& pending = found->second.pending;
  // The last chunk may be short: with kChunkSize + 5 CSNs pending, the second call moves 5, and a
  // third one moves none but still returns Ok.
  const auto end = std::ranges::next(pending.begin(), kChunkSize, pending.end());
  // Moves the CSNs out of pending, so none is handed out twice, and appends them to whatever the
  // chunk already holds.
  chunk.splice(chunk.end(), pending, pending.begin(), end);
  return Result::Ok;
}

int32_t CTCBuffMgr::SetOperateRst(int32_t SN, uint32_t sessionId, int32_t chunkResult,
                                  const FailedIds& failures, uint32_t reported,
                                  const std::string& taskId) {
  const FunctionTrace scope("CTCBuffMgr::SetOperateRst");
  Write_Lock_Guard guard(m_lock);
  const auto found = m_mapTCBuff.find({sessionId, taskId});
  if (found == m_mapTCBuff.end()) {
    traceError("CTCBuffMgr::SetOperateRst, not find buff, session id:%ld", sessionId);
    return Result::Fail;
  }
  TCOperateBuff_t& operation = found->second;
  operation.aggregate = combine(operation.aggregate, asChunkResult(chunkResult));
  mergeFailures(operation.results, failures);
  operation.reported += reported;
  // SN counts from 0, so with a chunkCount of 3 the operation ends at SN 2. The sum is 64 bits
  // wide so that the largest SN cannot overflow. Only the number is looked at, so the last chunk
  // must be reported last: a result that comes later finds no buffer and gets Fail.
  if (SN == kCancel || int64_t{SN} + 1 == operation.chunkCount) {
    traceInfo("CTCBuffMgr::BuffMgr, operation finished, SN:%d", SN);
    finish(found);
  }
  return Result::Ok;
}

// On an unknown type the name is left as it was.
int32_t CTCBuffMgr::getOperateName(char operationType, std::string& name) const {
  const OperationType* type = findOperationType(operationType);
  if (!type) {
    traceError("CTCBuffMgr::getOperateName, operate type:%d error!", operationType);
    return Result::InvalidInput;
  }
  name = type->name;
  return Result::Ok;
}

int32_t CTCBuffMgr::SessionClean(uint32_t sessionId) {
  const FunctionTrace scope("CTCBuffMgr::SessionClean");
  Write_Lock_Guard guard(m_lock);
  traceInfo("CTCBuffMgr::SessionClean, buff size:%d, session id:%ld", m_mapTCBuff.size(),
            sessionId);
  // Operations still inside InitOperateBuff are not in the map yet. Marking them makes that call
  // return Cancelled instead of storing the operation.
  markStarts([&](uint32_t session) { return session == sessionId; });
  // Keys sort by session first, so the operations of one session lie side by side and the walk can
  // stop at the first other session.
  auto operation = m_mapTCBuff.lower_bound({sessionId, ""});
  while (operation != m_mapTCBuff.end() && operation->first.first == sessionId) {
    traceInfo("CTCBuffMgr::SessionClean, this session not clean, session id:%d", sessionId);
    operation = finish(operation, true);
  }
  return Result::Ok;
}

int32_t CTCBuffMgr::SessionCleanExceptOne(uint32_t sessionId) {
  const FunctionTrace scope("CTCBuffMgr::SessionCleanExceptOne");
  Write_Lock_Guard guard(m_lock);
  traceInfo("CTCBuffMgr::SessionCleanExceptOne, buff size:%d, session id:%ld", m_mapTCBuff.size(),
            sessionId);
  markStarts([&](uint32_t session) { return session != sessionId; });
  for (auto operation = m_mapTCBuff.begin(); operation != m_mapTCBuff.end();) {
    if (operation->first.first != sessionId) {
      // The entry is erased by finish, so the loop goes on from the iterator it returns.
      operation = finish(operation, true);
      continue;
    }
    traceInfo("CTCBuffMgr::SessionCleanExceptOne, this session not clean, session id:%d",
              sessionId);
    ++operation;
  }
  return Result::Ok;
}

// Expects the stored type. For 13 it gives LockListSerialNumber, while a type that is only ever
// given, such as 20, falls back to Id.
AuditName CTCBuffMgr::getSerialType(int32_t operationType) {
  const OperationType* type = findOperationType(operationType);
  return type && type->stored == operationType ? type->serialType : AuditName::Id;
}

// The first result is taken as it is, and a cancel overrides everything from then on. Equal
// results stay, different ones become Partial: Ok then Fail gives Partial, and a later Ok leaves
// it at that.
int32_t CTCBuffMgr::combine(int32_t aggregate, int32_t chunkResult) {
  if (aggregate == kNoResultYet || chunkResult == Result::Cancelled) return chunkResult;
  if (aggregate == Result::Cancelled || aggregate == chunkResult) return aggregate;
  return Result::Partial;
}

// For an operation on one CSN, a recorded failure says more than the aggregate, so its code goes
// first. Without any result the operation counts as failed.
int32_t CTCBuffMgr::singleResult(const TCOperateBuff_t& operation) {
  if (!operation.results.empty()) return operation.results.begin()->first;
  return operation.aggregate == kNoResultYet ? Result::Fail : operation.aggregate;
}

// Judges an operation cut short by a clean. With 250 CSNs, 100 reported and an aggregate of Ok,
// the result is Partial; with none reported it is Fail. Ok needs all CSNs reported, and an
// aggregate other than Ok is kept.
int32_t CTCBuffMgr::abandonedResult(const TCOperateBuff_t& operation) {
  const bool allDone = operation.reported >= operation.total;
  if (operation.aggregate == Result::Ok && allDone) return Result::Ok;
  if (operation.aggregate != Result::Ok && operation.aggregate != kNoResultYet) {
    return operation.aggregate;
  }
  return operation.reported > 0 ? Result::Partial : Result::Fail;
}

// The iterator is held while m_lock is free, so m_starts needs a container whose iterators survive
// inserts and erases of other entries.
CTCBuffMgr::Starts::iterator CTCBuffMgr::beginStart(uint32_t sessionId) {
  Write_Lock_Guard guard(m_lock);
  return m_starts.insert(m_starts.end(), {sessionId});
}

// The caller must hold m_lock for writing. The flag is read before the erase, after which the
// iterator must not be used.
bool CTCBuffMgr::endStart(Starts::iterator start) {
  const bool cleaned = start->cleaned;
  m_starts.erase(start);
  return cleaned;
}

void CTCBuffMgr::markStarts(const std::function<bool(uint32_t sessionId)>& cleaned) {
  // The mark is only ever set here, so a later clean of another session cannot take it back.
  for (Start& start : m_starts) start.cleaned = start.cleaned || cleaned(start.sessionId);
}

void CTCBuffMgr::keep(const Key& key, TCOperateBuff_t operation) {
  // An operation already stored under the same session and task id is replaced without passing
  // through finish.
  if (!m_mapTCBuff.insert_or_assign(key, std::move(operation)).second) {
    traceError("CTCBuffMgr::InitOperateBuff, find same session m_mapTCBuff");
  }
  traceInfo("CTCBuffMgr::InitOperateBuff, finished init buff, buff size:%d", m_mapTCBuff.size());
}

// Needs m_lock held for writing, and the audit calls run under it. The erase comes last because
// done refers to the map entry. An operation with no CSNs is erased without an audit.
CTCBuffMgr::Operations::iterator CTCBuffMgr::finish(Operations::iterator operation,
                                                    bool abandoned) {
  const TCOperateBuff_t& done = operation->second;
  if (done.total == 1) {
    CFMAudit::Instance()->handleSingleAudit(singleResult(done), getSerialType(done.operationType),
                                            done.detail, done.auditInfo);
  } else if (done.total > 1) {
    const int32_t result = abandoned ? abandonedResult(done) : done.aggregate;
    // With a total of 250 and 50 still pending, 200 were handed out; if 180 were reported, 20
    // count as failed. The min keeps the unsigned subtraction from wrapping when more were
    // reported than handed out.
    const uint32_t handedOut = done.total - static_cast<uint32_t>(done.pending.size());
    const uint32_t failed = handedOut - std::min(done.reported, handedOut);
    CFMAudit::Instance()->handleBatchAudit(result, done.total, failed, handedOut, done.auditInfo);
  }
  return m_mapTCBuff.erase(operation);
}

}  // namespace Zovoru
