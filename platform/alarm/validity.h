// What the values in rules and records must be. All tests are pure.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/alarm/alarm_info.h"
#include "platform/alarm/codes.h"
#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CAlmValidCheck {
 public:
  // Whether `fdn` names an object below `parent`, or with `includeSelf` the same one. Whole names
  // count: ".1.2" is above ".1.2.3" and not above ".1.23". The empty text names no object.
  static bool isFdnParent(std::string_view parent, std::string_view fdn, bool includeSelf);

  static bool isNETypeValid(int32_t neType) { return neType >= kAny; }
  static bool isAlmIDValid(int32_t alarmId) { return alarmId >= kAny; }
  static bool isAlmLevelValid(int32_t level) { return level >= 1 && level <= kAlarmLevelMax; }
  static bool isAlmTypeValid(int32_t type) { return type >= 1 && type <= kAlarmTypeMax; }

  static bool isAlmInfoValid(AlarmInfo_t kind) {
    return isNETypeValid(kind.NEType) && isAlmIDValid(kind.AlarmID);
  }
};

}  // namespace Zovoru
