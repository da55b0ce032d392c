// Copies of whole rule sets in name-value form, read page by page through a handle. A handle is the
// number of a slot. It lasts until it is ended, or until a later query needs the slot after an
// hour.
//
// The manager is safe from any thread, and holds no lock while it asks a rule manager.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fm/export.h"
#include "platform/alarm/name_value.h"
#include "platform/base/singleton.h"

namespace Zovoru {

// The query types.
namespace PreAttributeQuery {
inline constexpr int32_t RedefineRules = 3;
inline constexpr int32_t ADMCRules = 4;
inline constexpr int32_t ShieldRules = 5;
inline constexpr int32_t NorthboundRules = 6;
}  // namespace PreAttributeQuery

// One copied rule set. It is a plain value.
class ZOVORU_FM_API PreAttributeBuffer {
 public:
  static constexpr int32_t kTimeOutSeconds = 3600;

  PreAttributeBuffer();

  bool isTimeOut() const;
  void setCreateTime(uint32_t seconds) { m_createTime = seconds; }
  void setAttrs(const NameValueList& attrs) { m_attrs.assign(attrs.begin(), attrs.end()); }
  // A negative start or count gives an empty page.
  void getAttrs(int32_t start, int32_t count, NameValueList& page) const;

 private:
  uint32_t m_createTime;
  std::vector<FMNameValue_t> m_attrs;
};

class ZOVORU_FM_API PreAttributeBufferMgr {
 public:
  static constexpr int32_t kNoHandle = -1;

  static PreAttributeBufferMgr* instance();
  static void destroy();

  // A type that names no rule set gives an empty one. Fail, with kNoHandle, when all slots are in
  // use, the rules cannot be read, or the slot was lost while they were.
  [[nodiscard]] int32_t queryBegin(int32_t queryType, int32_t& handle, int32_t& count);
  // Fail, with an empty page, for a handle that is not open.
  [[nodiscard]] int32_t getData(int32_t handle, int32_t start, int32_t count, NameValueList& page);
  // Ending a free slot is a success.
  [[nodiscard]] int32_t queryEnd(int32_t handle);

 private:
  // A query that is being opened shares its buffer, and so can tell whether it still has the slot.
  using Slot = std::shared_ptr<PreAttributeBuffer>;

  friend class Singleton<PreAttributeBufferMgr>;
  PreAttributeBufferMgr();

  // These take m_lock.
  int32_t takeSlot(const Slot& buffer);
  [[nodiscard]] bool fillSlot(int32_t handle, const Slot& buffer, const NameValueList& attrs);
  void giveUpSlot(int32_t handle, const Slot& buffer);

  bool isSlot(int32_t handle) const;

  static ACE_Thread_Mutex m_mutex;
  static Singleton<PreAttributeBufferMgr> m_instance;

  RW_Lock m_lock;
  std::vector<Slot> m_slots;  // Null when free. Their number is fixed; the rest needs m_lock.
};

}  // namespace Zovoru
