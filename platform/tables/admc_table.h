// The stored ADMC set. It holds no state and is safe from any thread.
#pragma once

#include <cstdint>
#include <list>

#include "platform/alarm/alarm_info.h"
#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CADMCConfigTableOperator {
 public:
  // Replaces `kinds` by the set, in ascending order. After a failure it is as it was.
  [[nodiscard]] int32_t getADMCConfigFromDB(std::list<AlarmInfo_t>& kinds) const;

  // Replace the set, and add to it. Both are all or nothing, and file every kind under the code of
  // a failure. A kind that is listed twice counts once. Adding one that is there already gives
  // DuplicateRule.
  [[nodiscard]] int32_t manageADMCConfig(const std::list<AlarmInfo_t>& kinds,
                                         FailedKinds& failures) const;
  [[nodiscard]] int32_t addSingleADMCConfigRule(const std::list<AlarmInfo_t>& kinds,
                                                FailedKinds& failures) const;
};

}  // namespace Zovoru
