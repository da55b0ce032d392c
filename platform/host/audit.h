// The operation log. Records reach the host's sink on the caller's thread. One that cannot be
// written is traced, and does not change the operation's result.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/export.h"
#include "platform/base/result.h"
#include "platform/host/client.h"

namespace Zovoru {

// Who did what: the head of every record.
struct CommAuditInfo {
  SecurityToken Token{};  // Empty when the service itself acted.
  std::wstring Operation{};
  std::wstring Target{};
  std::string SourceSystem{};
};

// Looks the texts of the named operation up in the catalogue.
ZOVORU_PLATFORM_API CommAuditInfo makeAuditInfo(const SecurityToken& token,
                                                const std::string& operationName);

struct AuditRecord {
  CommAuditInfo Info{};
  int32_t Result = 0;
  uint32_t Total = 0;    // The items asked for.
  uint32_t Handled = 0;  // Those that the operation got to.
  uint32_t Failed = 0;   // Those of the handled ones that failed.
  std::wstring Detail{};
};

class ZOVORU_PLATFORM_API AuditSink {
 public:
  virtual ~AuditSink() = default;

  // Returns Result::Ok when it has taken the record. The default traces it.
  virtual int32_t write(const AuditRecord& record);
};

// The labels of the parts of a record's detail.
enum class AuditName : uint8_t {
  SerialNumber = 5,
  RuleId = 8,
  Id = 10,
  Reason = 13,
  LockListSerialNumber = 17,
  DelayDays = 21,
  StartTime = 26,
};

class ZOVORU_PLATFORM_API LogAddtionString {
 public:
  static constexpr int32_t kRuleLimitReached = 110;

  static std::wstring getString(int32_t number);
};

// Stands between the parts of a record's detail.
inline std::wstring getSeperator() { return L"; "; }

class ZOVORU_PLATFORM_API CFMAudit {
 public:
  static const CFMAudit* Instance();

  std::wstring getAuditName(AuditName name) const;

  // An operation on one thing, which the detail describes or the id names.
  void handleAudit(int32_t result, const CommAuditInfo& info, const std::wstring& detail) const;
  void handleSingleAudit(int32_t result, AuditName idName, const std::wstring& id,
                         const CommAuditInfo& info) const;

  void handleBatchAudit(int32_t result, uint32_t total, uint32_t failed, uint32_t handled,
                        const CommAuditInfo& info) const;

  // An operation of the service itself, which has a number in place of a name.
  void handleSysAudit(int32_t result, uint32_t attempted, uint32_t failed, int32_t operation) const;
};

// The record of a change to a list of items, written when the scope ends. Until a result is set it
// says that every item failed.
class ZOVORU_PLATFORM_API tagFMAuditInfo {
 public:
  tagFMAuditInfo(uint32_t items, AuditName idName, std::wstring ids, CommAuditInfo info);
  ~tagFMAuditInfo();
  tagFMAuditInfo(const tagFMAuditInfo&) = delete;
  tagFMAuditInfo& operator=(const tagFMAuditInfo&) = delete;

  void setIds(std::wstring ids) { m_ids = std::move(ids); }
  void setDetailInfo(std::wstring detail) { m_record.Detail = std::move(detail); }
  void setResult(int32_t result, uint32_t failed);

 private:
  AuditRecord m_record;
  AuditName m_idName;
  std::wstring m_ids;
};

}  // namespace Zovoru
