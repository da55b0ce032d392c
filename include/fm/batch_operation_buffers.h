// The state of the batch operations that clients run on large selections of alarms. The host
// carries an operation out chunk by chunk: InitOperateBuff once, then BuffMgr and SetOperateRst for
// each chunk. When it ends, is cancelled or loses its session, one audit record is written for it.
//
// Safe from any thread; the operations run one at a time. A session that is cleaned keeps nothing,
// not even an operation that was being started at that moment.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>

#include "fm/export.h"
#include "platform/alarm/record.h"
#include "platform/base/singleton.h"
#include "platform/host/audit.h"

namespace Zovoru {

class ZOVORU_FM_API CTCBuffMgr {
 public:
  static constexpr size_t kChunkSize = 200;
  // As a chunk number, cancels the operation.
  static constexpr int32_t kCancel = -1;

  static CTCBuffMgr* Instance();
  // Operations that are still running go without an audit record.
  static void Destroy();

  // Replaces, without an audit record, an operation of the same session and task id. Cancelled when
  // the session was cleaned meanwhile.
  [[nodiscard]] int32_t InitOperateBuff(const ClientOPInfo_t& client, CsnList csns,
                                        int32_t chunkCount, char operationType,
                                        const std::string& taskId);

  // Moves the next chunk to the end of `chunk`.
  [[nodiscard]] int32_t BuffMgr(int32_t SN, uint32_t sessionId, CsnList& chunk,
                                const std::string& taskId);

  // The report of the last chunk, or of kCancel, ends the operation. `reported` is the number of
  // the chunk's alarms that succeeded.
  [[nodiscard]] int32_t SetOperateRst(int32_t SN, uint32_t sessionId, int32_t chunkResult,
                                      const FailedIds& failures, uint32_t reported,
                                      const std::string& taskId);

  [[nodiscard]] int32_t getOperateName(char operationType, std::string& name) const;

  // Audit and drop the operations of that session, or of all others. Always Ok. An operation that
  // they cut short is audited as failed, or as partly done when some of its alarms were done.
  int32_t SessionClean(uint32_t sessionId);
  int32_t SessionCleanExceptOne(uint32_t sessionId);

 private:
  static constexpr int32_t kNoResultYet = 0;

  struct TCOperateBuff_t {
    uint32_t total = 0;
    uint32_t reported = 0;
    CsnList pending{};
    int32_t operationType = 0;
    int32_t chunkCount = 0;
    int32_t aggregate = kNoResultYet;
    FailedIds results{};
    std::wstring detail{};
    CommAuditInfo auditInfo{};
  };
  using Key = std::pair<uint32_t, std::string>;  // Session id and task id.
  using Operations = std::map<Key, TCOperateBuff_t>;

  // An operation that InitOperateBuff prepares outside m_lock.
  struct Start {
    uint32_t sessionId;
    bool cleaned = false;
  };
  using Starts = std::list<Start>;

  friend class Singleton<CTCBuffMgr>;
  CTCBuffMgr() = default;

  static AuditName getSerialType(int32_t operationType);
  static int32_t combine(int32_t aggregate, int32_t chunkResult);
  static int32_t singleResult(const TCOperateBuff_t& operation);
  static int32_t abandonedResult(const TCOperateBuff_t& operation);

  Starts::iterator beginStart(uint32_t sessionId);
  // Whether the session was cleaned since. Needs m_lock.
  bool endStart(Starts::iterator start);

  // These need m_lock.
  void keep(const Key& key, TCOperateBuff_t operation);
  // Writes the audit record and drops the operation, which a session clean may have `abandoned`.
  Operations::iterator finish(Operations::iterator operation, bool abandoned = false);
  void markStarts(const std::function<bool(uint32_t sessionId)>& cleaned);

  static ACE_Thread_Mutex m_instanceMutex;
  static Singleton<CTCBuffMgr> m_pInstance;

  RW_Lock m_lock;
  Operations m_mapTCBuff;  // Guarded by m_lock.
  Starts m_starts;         // Guarded by m_lock.
};

}  // namespace Zovoru
