// The text form of a statistic, and the ways to spell a value that the item table refers to.
// All are safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "fm/statistic_types.h"
#include "platform/host/string_map.h"

namespace Zovoru::Statistics {

// Appends one text for each value, and the cells. After a failure the texts are as they were.
[[nodiscard]] int32_t CreateStringRlt(const StatItemIds& itemIds, const StatItemRec_t& record,
                                      StatRlt_t& texts, int32_t textForm);

// The name that a map gives a code.
struct MappedName {
  int32_t (CRecStringMap::*map)(int32_t, std::string&) const;
  const char* unknown;  // A format for a code without a name.

  std::string operator()(int32_t code) const;
};

// These take the id of an FDN.
std::string storedFdn(int32_t id);
std::string objectFdn(int32_t id);
std::string objectName(int32_t id);
std::string linkName(int32_t id);

std::string kindNumbers(AlarmInfo_t kind);
std::string kindName(AlarmInfo_t kind);

}  // namespace Zovoru::Statistics
