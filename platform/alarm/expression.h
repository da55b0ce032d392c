// Conditions on the fields of an alarm, and the expression that they compile into. An expression
// never changes, so any number of threads may run it at once. Running it allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "platform/alarm/record.h"
#include "platform/base/export.h"
#include "platform/base/text.h"

namespace Zovoru {

// The kinds of condition, each with what its values are.
namespace FieldKind {
inline constexpr const char* Level = "LEVEL";    // Level codes.
inline constexpr const char* Type = "TYPE";      // Function types, by name or by code.
inline constexpr const char* NE = "NE";          // FDNs at or above the alarm's NE.
inline constexpr const char* FDN = "FDN";        // FDNs at or above the object at fault.
inline constexpr const char* NEType = "NETYPE";  // NE types, or kAny.
inline constexpr const char* Info = "INFO";  // NE type, alarm id, NE type, ...; each may be kAny.
}  // namespace FieldKind

// A record meets a condition when one of the values fits it. Without values, every record does.
// The field name and the flag are for clients: the kind alone says what is tested.
struct FieldCond_t {
  std::string FieldName{};
  std::string Kind{};
  uint8_t Flag = 1;
  StringList Values{};

  bool operator==(const FieldCond_t&) const = default;
};

using FieldCondList = std::list<FieldCond_t>;

class ZOVORU_PLATFORM_API AlarmExp {
 public:
  virtual ~AlarmExp() = default;

  // Level and type turn most records away, so they are tested here, without a call.
  bool matches(const AlmRecord_t& record) const {
    return !m_refusedLevels[static_cast<uint8_t>(record.Level)] &&
           !m_refusedTypes[static_cast<uint8_t>(record.Type)] && matchesOtherFields(record);
  }

 protected:
  // One entry for each value that an 8-bit field can have. Bits would be slower to test.
  using CodeSet = std::array<bool, 256>;

  virtual bool matchesOtherFields(const AlmRecord_t& record) const = 0;

  CodeSet m_refusedLevels{};
  CodeSet m_refusedTypes{};
};

class ZOVORU_PLATFORM_API AlarmExpFactory {
 public:
  // Matches the records that meet all conditions. Null when a kind or a value is not understood.
  static std::unique_ptr<AlarmExp> createCommonExp(const FieldCondList& conditions);
};

}  // namespace Zovoru
