#include "platform/host/events.h"

#include "platform/host/channel_event.h"
#include "platform/host/services.h"
#include "platform/host/shield_check.h"

namespace Zovoru {
namespace {

void tellShieldCheck(int32_t kind, const NameValueList& rules) {
  if (kind == Notice::ShieldRulesAdded || kind == Notice::ShieldRulesUpdated) {
    FMAlmShieldApiImpl::instance()->putRules(rules);
  } else if (kind == Notice::ShieldRulesDeleted) {
    FMAlmShieldApiImpl::instance()->removeRules(rules);
  }
}

}  // namespace

int32_t EventSink::onNameValueEvent(const NameValueEvent& event) {
  traceInfo("EventSink, %s of kind %d with %d values", event.Name, event.Kind, event.Values.size());
  return Result::Ok;
}

int32_t EventSink::onAlarmNameEvent(int32_t changeCode, const std::list<AlmExp_t>& names) {
  traceInfo("EventSink, change %d of %d alarm names", changeCode, names.size());
  return Result::Ok;
}

int32_t EventSink::onChannelEvent(const Rodora::EventBase& event) {
  traceInfo("EventSink, channel event %s", event.eventBody()->EventType);
  return Result::Ok;
}

int32_t EventSink::onFaultPostProcess(int32_t messageCode, const AlmRecordPtrList& records) {
  traceInfo("EventSink, post-processing message %d with %d records", messageCode, records.size());
  return Result::Ok;
}

int32_t EventSink::onNotifyMessage(const NotifyMessage& message) {
  traceInfo("EventSink, notify message %d, result %d %s", message.Code, message.Result,
            message.Text);
  return Result::Ok;
}

int32_t EventSink::onClientGone(uint32_t sessionId) {
  traceInfo("EventSink, client %d has gone", sessionId);
  return Result::Ok;
}

const CCommonEventSender* CCommonEventSender::instance() {
  static const CCommonEventSender sender;
  return &sender;
}

int32_t CCommonEventSender::sendNameValueEvents(const std::string& sourceClass,
                                                const std::string& name, int32_t kind,
                                                const NameValueList& values) const {
  return sendNameValueEvent({sourceClass, name, kind, values});
}

int32_t CCommonEventSender::sendNameValueEvent(const NameValueEvent& event) const {
  if (event.Name == kEventForPreprocess) tellShieldCheck(event.Kind, event.Values);
  return callHost("CCommonEventSender::sendNameValueEvents", Result::Fail,
                  [&](auto& host) { return host.events->onNameValueEvent(event); });
}

int32_t CCommonEventSender::sendEMEvent(const Rodora::EventSupplierProxy& supplier,
                                        const Rodora::EventBase& event, const char* caller) const {
  return supplier.push(event, caller);
}

const CFMMessageSendTool* CFMMessageSendTool::instance() {
  static const CFMMessageSendTool sender;
  return &sender;
}

int32_t CFMMessageSendTool::sendFaultPostProcessMessage(int32_t messageCode,
                                                        const AlmRecordPtrList& records) const {
  return callHost("CFMMessageSendTool::sendFaultPostProcessMessage", Result::Fail, [&](auto& host) {
    return host.events->onFaultPostProcess(messageCode, records);
  });
}

int32_t CFMMessageSendTool::sendOtherNotifyMessage(const NotifyMessage& message) const {
  return callHost("CFMMessageSendTool::sendOtherNotifyMessage", Result::Fail,
                  [&](auto& host) { return host.events->onNotifyMessage(message); });
}

}  // namespace Zovoru
