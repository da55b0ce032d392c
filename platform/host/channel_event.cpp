#include "platform/host/channel_event.h"

#include "platform/host/events.h"
#include "platform/host/services.h"

namespace Rodora {

EventBase::~EventBase() = default;

void EventBase::setHeader(int32_t partition, std::string sourceClass, std::string eventType) {
  m_body->Partition = partition;
  m_body->SourceClass = std::move(sourceClass);
  m_body->EventType = std::move(eventType);
}

void EventBase::setAttribute(int32_t index, std::string name, const CORBA::Any& value) {
  if (index >= attributeNum()) setAttributeNum(index + 1);
  m_body->Attributes.at(index) = {std::move(name), value};
}

CORBA::Any EventBase::attributeValue(int32_t index) const {
  return index < attributeNum() ? m_body->Attributes.at(index).Value : CORBA::Any();
}

int32_t EventSupplierProxy::push(const EventBase& event, const char* caller) const {
  return Zovoru::callHost(caller, Zovoru::Result::Fail,
                          [&](auto& host) { return host.events->onChannelEvent(event); });
}

}  // namespace Rodora
