// The events that announce changes of alarm name groups and of object groups. A receiver tells the
// two apart by their event type, and wraps what it has received to read the attributes.
//
// Copies share one body, which is not guarded: whoever shares it between threads only reads it.
#pragma once

#include <cstdint>

#include "fm/export.h"
#include "platform/alarm/interface_types.hh"
#include "platform/host/channel_event.h"

namespace Zovoru {

// The values of "OperateType".
namespace GroupChange {
inline constexpr int32_t Add = 1;
inline constexpr int32_t Delete = 2;
inline constexpr int32_t Update = 3;
inline constexpr int32_t BatchDelete = 4;
}  // namespace GroupChange

class ZOVORU_FM_API GroupConfigEvent : public Rodora::EventBase {
 public:
  static constexpr int32_t kPartition = 0;
  static constexpr const char* kSourceClass = "Tarn_EVENT";

  GroupConfigEvent();

  // These share the body of the event given.
  explicit GroupConfigEvent(const Rodora::EventBase& received) { *this = received; }
  explicit GroupConfigEvent(const Rodora::EventBase* received) : GroupConfigEvent(*received) {}
  void operator=(const Rodora::EventBase& received) { EventBase::operator=(received); }

  void setOperateType(int32_t change);
  void setGroupIDSeq(const CORBA::Any& ids);
  void setSynchNo(int32_t number);

  // The two numbers throw Rodora::EventAttributeTypeMismatch when the event holds something else.
  int32_t getOperateType() const;
  // An LGSeq, in the events that the managers send.
  CORBA::Any getGroupIDSeq() const;
  // A manager numbers its events from 1, so a gap means that one was lost.
  int32_t getSynchNo() const;

 private:
  int32_t m_firstAttribute = attributeNum();
};

class ZOVORU_FM_API CNameGroupConfigEvent : public GroupConfigEvent {
 public:
  static constexpr const char* kEventType = "AlarmNameGroupConfig";

  using GroupConfigEvent::GroupConfigEvent;
  using GroupConfigEvent::operator=;
};

class ZOVORU_FM_API CObjGroupConfigEvent : public GroupConfigEvent {
 public:
  static constexpr const char* kEventType = "ObjectGroupConfig";

  using GroupConfigEvent::GroupConfigEvent;
  using GroupConfigEvent::operator=;
};

}  // namespace Zovoru
