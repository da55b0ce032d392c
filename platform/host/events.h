// What the library announces, and the senders that hand it to the host's sink on the caller's
// thread. A change stands whether or not its announcement arrives, so a sender's result is only
// ever worth a trace.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "platform/alarm/name_value.h"
#include "platform/alarm/record.h"
#include "platform/base/export.h"

namespace Rodora {
class EventBase;
class EventSupplierProxy;
}  // namespace Rodora

namespace Zovoru {

inline constexpr const char* kNameValueSourceClass = "FMNameValueSourceClass";
inline constexpr const char* kEventForPreprocess = "EventForPreprocess";

// The kinds of kEventForPreprocess.
namespace Notice {
inline constexpr int32_t RedefineRulesInForce = 20;
inline constexpr int32_t RedefineRulesWithdrawn = 22;
inline constexpr int32_t RedefineNERemoved = 23;
inline constexpr int32_t ShieldRulesAdded = 25;
inline constexpr int32_t ShieldRulesUpdated = 26;
inline constexpr int32_t ShieldRulesDeleted = 27;
inline constexpr int32_t ADMCSetReplaced = 30;
inline constexpr int32_t ADMCRuleAdded = 31;
inline constexpr int32_t NorthboundRulesAdded = 46;
inline constexpr int32_t NorthboundRulesUpdated = 47;
inline constexpr int32_t NorthboundRulesDeleted = 48;
}  // namespace Notice

struct NameValueEvent {
  std::string SourceClass{};
  std::string Name{};
  int32_t Kind = 0;
  NameValueList Values{};
};

// Tells clients of the start or the end of a synchronisation.
struct NotifyMessage {
  int32_t Code = 0;
  int32_t Result = 0;
  std::string Text{};

  bool operator==(const NotifyMessage&) const = default;
};

// Each function returns Result::Ok when it has taken the event. The defaults trace it.
class ZOVORU_PLATFORM_API EventSink {
 public:
  virtual ~EventSink() = default;

  virtual int32_t onNameValueEvent(const NameValueEvent& event);
  virtual int32_t onAlarmNameEvent(int32_t changeCode, const std::list<AlmExp_t>& names);
  virtual int32_t onChannelEvent(const Rodora::EventBase& event);
  virtual int32_t onFaultPostProcess(int32_t messageCode, const AlmRecordPtrList& records);
  virtual int32_t onNotifyMessage(const NotifyMessage& message);
  virtual int32_t onClientGone(uint32_t sessionId);
};

class ZOVORU_PLATFORM_API CCommonEventSender {
 public:
  static const CCommonEventSender* instance();

  int32_t sendNameValueEvents(const std::string& sourceClass, const std::string& name, int32_t kind,
                              const NameValueList& values) const;
  // For an event made before a commit: sending it allocates nothing of the library's own.
  int32_t sendNameValueEvent(const NameValueEvent& event) const;
  int32_t sendEMEvent(const Rodora::EventSupplierProxy& supplier, const Rodora::EventBase& event,
                      const char* caller) const;
};

// Sends one of the kinds of Notice to the alarm pre-processor.
inline int32_t notifyPreprocessor(int32_t kind, const NameValueList& values) {
  return CCommonEventSender::instance()->sendNameValueEvents(kNameValueSourceClass,
                                                             kEventForPreprocess, kind, values);
}

// A Notice to the pre-processor made ahead, to which the values are added once they are known.
inline NameValueEvent preprocessorNotice(int32_t kind) {
  return {kNameValueSourceClass, kEventForPreprocess, kind, {}};
}

inline int32_t notifyPreprocessor(const NameValueEvent& notice) {
  return CCommonEventSender::instance()->sendNameValueEvent(notice);
}

class ZOVORU_PLATFORM_API CFMMessageSendTool {
 public:
  static const CFMMessageSendTool* instance();

  int32_t sendFaultPostProcessMessage(int32_t messageCode, const AlmRecordPtrList& records) const;
  int32_t sendOtherNotifyMessage(const NotifyMessage& message) const;
};

}  // namespace Zovoru
