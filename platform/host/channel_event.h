// The events of the event channel, and the supplier that hands them to the host's sink. Copies of
// an event share one body, which is not guarded: whoever shares it between threads only reads it.
//
// Numbers and sequences of them need no ORB. A value that holds text can be copied only after
// CORBA::ORB_init.
#pragma once

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/export.h"

namespace Rodora {

struct EventAttribute {
  std::string Name{};
  CORBA::Any Value{};
};

struct StructuredEvent {
  int32_t Partition = 0;
  std::string SourceClass{};
  std::string EventType{};
  std::vector<EventAttribute> Attributes{};
};

class ZOVORU_PLATFORM_API EventBase {
 public:
  EventBase() = default;
  EventBase(const EventBase&) = default;
  EventBase& operator=(const EventBase&) = default;
  virtual ~EventBase();

  // Never null.
  const std::shared_ptr<StructuredEvent>& eventBody() const { return m_body; }

  void setHeader(int32_t partition, std::string sourceClass, std::string eventType);

  // Attributes are numbered from 0. A new event has none.
  int32_t attributeNum() const { return static_cast<int32_t>(m_body->Attributes.size()); }
  void setAttributeNum(int32_t count) { m_body->Attributes.resize(count); }

  // Adds the attribute if the event lacks it.
  void setAttribute(int32_t index, std::string name, const CORBA::Any& value);
  // Holds nothing if the event lacks the attribute.
  CORBA::Any attributeValue(int32_t index) const;

 private:
  std::shared_ptr<StructuredEvent> m_body = std::make_shared<StructuredEvent>();
};

// An attribute does not hold the type that its reader expects.
class ZOVORU_PLATFORM_API EventAttributeTypeMismatch : public std::runtime_error {
 public:
  EventAttributeTypeMismatch(std::string attribute, std::string type)
      : std::runtime_error(attribute + " is not a " + type),
        m_attribute(std::move(attribute)),
        m_type(std::move(type)) {}

  const std::string& attributeName() const { return m_attribute; }
  const std::string& typeName() const { return m_type; }

 private:
  std::string m_attribute;
  std::string m_type;
};

class ZOVORU_PLATFORM_API EventSupplierProxy {
 public:
  // Returns the sink's answer. An exception from the sink is traced under the caller's name.
  [[nodiscard]] int32_t push(const EventBase& event, const char* caller) const;
};

}  // namespace Rodora
