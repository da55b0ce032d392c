// The messages that the host's framework hands to the query service.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/export.h"

namespace Zovoru {

template <class T>
using CountedRef = std::shared_ptr<T>;

namespace ZeltFWMsg {

class ZOVORU_PLATFORM_API Message {
 public:
  explicit Message(int32_t type) : m_type(type) {}
  virtual ~Message() = default;

  int32_t getType() const { return m_type; }

 private:
  int32_t m_type;
};

}  // namespace ZeltFWMsg

// A client's session has ended.
class ZOVORU_PLATFORM_API SessionCleanMessage : public ZeltFWMsg::Message {
 public:
  static constexpr int32_t kType = 5;

  explicit SessionCleanMessage(uint32_t sessionId) : Message(kType), m_sessionId(sessionId) {}

  uint32_t getSessionId() const { return m_sessionId; }

 private:
  uint32_t m_sessionId;
};

}  // namespace Zovoru
