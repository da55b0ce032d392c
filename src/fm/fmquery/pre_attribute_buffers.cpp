/*
 * Takes a snapshot of a rule set as name and value pairs and serves it in pages under a handle,
 * which is the index of a slot. queryBegin claims a slot with an empty buffer, fetches the rules
 * without holding m_lock, and stores them only if the slot still holds that same buffer. getData
 * copies out pages and queryEnd frees the slot. A slot that is never ended can be claimed by
 * another query once its buffer has timed out.
 */
#include "fm/pre_attribute_buffers.h"

#include <algorithm>
#include <utility>

#include "fm/admc_config.h"
#include "fm/alarm_list_buffers.h"
#include "fm/northbound_filter_manager.h"
#include "fm/redefine_rules.h"
#include "fm/shield_rule_manager.h"
#include "platform/base/clock.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

// An unknown type is traced but not refused: as with types 1 and 2, the list stays empty and the
// query opens with a count of 0.
int32_t fetchRuleSet(int32_t queryType, NameValueList& attrs) {
  switch (queryType) {
    case PreAttributeQuery::RedefineRules:
      return CAlarmRedefineMgr::instance()->getAlarmRedefineTable(attrs);
    case PreAttributeQuery::ADMCRules:
      return CADMCConfigMgr::instance()->getADMCAttrs(attrs);
    case PreAttributeQuery::ShieldRules:
      return QzFMAlarmShieldManager::instance()->queryAlarmShieldNameValue(attrs);
    case PreAttributeQuery::NorthboundRules:
      return CNBAlmFilterMgr::instance()->queryAlarmShieldNameValue(attrs);
    case 1:  // Clients may ask for these two, but no rule set stands behind them.
    case 2:
      return Result::Ok;
    default:
      traceError("PreAttributeBufferMgr::queryBegin, qeuryType error  %d", queryType);
      return Result::Ok;
  }
}

}  // namespace

PreAttributeBuffer::PreAttributeBuffer() : m_createTime(static_cast<uint32_t>(currentTime())) {}

// The age runs from creation, so reading pages does not prolong it.
bool PreAttributeBuffer::isTimeOut() const { return secondsSince(m_createTime) > kTimeOutSeconds; }

void PreAttributeBuffer::getAttrs(int32_t start, int32_t count, NameValueList& page) const {
  page.clear();
  if (start < 0 || count < 0) return;
  // Both ends are capped: with 12 pairs, start 10 and count 5 give 2 pairs, and a start beyond the
  // end gives an empty page.
  const auto first = std::ranges::next(m_attrs.begin(), start, m_attrs.end());
  page.assign(first, std::ranges::next(first, count, m_attrs.end()));
}

ACE_Thread_Mutex PreAttributeBufferMgr::m_mutex;
Singleton<PreAttributeBufferMgr> PreAttributeBufferMgr::m_instance{m_mutex};

PreAttributeBufferMgr* PreAttributeBufferMgr::instance() { return m_instance.get(); }

void PreAttributeBufferMgr::destroy() { m_instance.destroy(); }

// The number of slots is fixed here from the limit at that time. takeSlot reads the limit again to
// follow a later reduction.
PreAttributeBufferMgr::PreAttributeBufferMgr()
    : m_slots(AlarmListBufferMgr::instance()->getMaxBufferSize()) {}

int32_t PreAttributeBufferMgr::queryBegin(int32_t queryType, int32_t& handle, int32_t& count) {
  // Set first, so that the caller holds kNoHandle after any failure below.
  handle = kNoHandle;
  const auto buffer = std::make_shared<PreAttributeBuffer>();
  // Claimed before the fetch, so a full table is refused without reading any rules.
  const int32_t slot = takeSlot(buffer);
  if (slot == kNoHandle) {
    traceError("PreAttributeBufferMgr::queryAlarmList, Buffer is Full ");
    return Result::Fail;
  }
  NameValueList attrs;
  if (const int32_t fetched = fetchRuleSet(queryType, attrs); fetched != Result::Ok) {
    traceError("PreAttributeBufferMgr::queryBegin, type %d failed with %d", queryType, fetched);
    giveUpSlot(slot, buffer);
    return Result::Fail;
  }
  // During the fetch the slot may have timed out and gone to another query, or been ended through
  // its handle.
  if (!fillSlot(slot, buffer, attrs)) {
    traceError("PreAttributeBufferMgr::queryBegin, queryHandle %d was lost", slot);
    return Result::Fail;
  }
  handle = slot;
  count = static_cast<int32_t>(attrs.size());
  traceDebug("PreAttributeBufferMgr::queryAlarmList, return %d, queryHandle %d, count %d",
             Result::Ok, handle, count);
  return Result::Ok;
}

int32_t PreAttributeBufferMgr::getData(int32_t handle, int32_t start, int32_t count,
                                       NameValueList& page) {
  traceDebug("PreAttributeBufferMgr::getAlarmListData, queryHandle %d, startIndex %d", handle,
             start);
  Read_Lock_Guard guard(m_lock);
  // The age is not checked, so a timed out buffer can still be read until its slot is claimed
  // again.
  if (!isSlot(handle) || !m_slots[handle]) {
    traceError("PreAttributeBufferMgr::getAlarmListData, queryHandle %d is not open", handle);
    page.clear();
    return Result::Fail;
  }
  m_slots[handle]->getAttrs(start, count, page);
  return Result::Ok;
}

int32_t PreAttributeBufferMgr::queryEnd(int32_t handle) {
  traceDebug("PreAttributeBufferMgr::queryAlarmListEnd, queryHandle = %d", handle);
  // Checked before the lock is taken, which relies on the number of slots not changing after
  // construction.
  if (!isSlot(handle)) {
    traceError("PreAttributeBufferMgr::queryAlarmListEnd, , queryHandle invalid");
    return Result::Fail;
  }
  Write_Lock_Guard guard(m_lock);
  // Ending a slot that is already empty also returns Ok.
  if (std::exchange(m_slots[handle], nullptr)) {
    traceDebug("PreAttributeBufferMgr::queryAlarmListEnd,  delete queryHandle = %d", handle);
  }
  return Result::Ok;
}

int32_t PreAttributeBufferMgr::takeSlot(const Slot& buffer) {
  Write_Lock_Guard guard(m_lock);
  const uint32_t allowed = AlarmListBufferMgr::instance()->getMaxBufferSize();
  // With 10 slots, a limit lowered to 5 searches only the first 5, and one raised to 20 still
  // stops at 10.
  const auto end = std::ranges::next(m_slots.begin(), allowed, m_slots.end());
  // Takes the first slot that is free or timed out; the old buffer is replaced without notice to
  // its client.
  const auto slot = std::find_if(m_slots.begin(), end,
                                 [](const Slot& held) { return !held || held->isTimeOut(); });
  if (slot == end) return kNoHandle;
  *slot = buffer;
  return static_cast<int32_t>(slot - m_slots.begin());
}

bool PreAttributeBufferMgr::fillSlot(int32_t handle, const Slot& buffer,
                                     const NameValueList& attrs) {
  Write_Lock_Guard guard(m_lock);
  // Comparing pointers is enough: the caller still holds the buffer, so no newer one can have the
  // same address.
  if (m_slots[handle] != buffer) return false;
  buffer->setAttrs(attrs);
  return true;
}

void PreAttributeBufferMgr::giveUpSlot(int32_t handle, const Slot& buffer) {
  Write_Lock_Guard guard(m_lock);
  // Clears the slot only if it is still ours; otherwise the query that took it over would lose its
  // buffer.
  if (m_slots[handle] == buffer) m_slots[handle].reset();
}

bool PreAttributeBufferMgr::isSlot(int32_t handle) const {
  // cmp_less compares the signed handle with the unsigned size by value.
  return handle >= 0 && std::cmp_less(handle, m_slots.size());
}

}  // namespace Zovoru
