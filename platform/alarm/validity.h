// What the values in rules and records must be. All tests are pure.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/alarm/alarm_info.h"
#include "platform/alarm/codes.h"
#include "platform/base/export.h"

namespace Zovoru {

// How a rule's start and end are read. Each is a date, yyyymmdd, and a time of day, hhmmss, in the
// server's local time, and both ends count. The date kNoDate, like a missing condition, leaves its
// end open, so a rule with all-zero values always applies in either mode.
namespace TimeMode {
// One period, from the start date and time to the end date and time. The time beside kNoDate says
// nothing. This is the mode of a rule that names none.
inline constexpr int32_t Continuous = 0;
// From the start time to the end time, on each day from the start date to the end date. An end time
// of 000000 is the end of the day; one before the start time covers each day's evening and morning.
inline constexpr int32_t Daily = 1;
}  // namespace TimeMode

inline constexpr int32_t kNoDate = 0;

class ZOVORU_PLATFORM_API CAlmValidCheck {
 public:
  // kAllObjectsFdn, or names that each follow a dot. A name is UTF-8 without control characters.
  static bool isFDNValid(std::string_view fdn);

  // Whether the text is the FDN of one object: valid, and not kAllObjectsFdn. The managers take
  // only such a text out of their rules when an object is deleted, so that a text that stands for
  // all NEs, or for all below an object, changes nothing.
  static bool namesOneObject(std::string_view fdn);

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

  static bool isCategoryValid(int32_t category) {
    return category >= RecordType::Alarm && category <= RecordType::Event;
  }

  static bool isTimeModeValid(int32_t mode) {
    return mode == TimeMode::Continuous || mode == TimeMode::Daily;
  }

  // kNoDate, or yyyymmdd of a day from 1970 to 9999.
  static bool isDateValid(int32_t date);
  // hhmmss, from 000000 to 235959.
  static bool isTimeValid(int32_t time);
};

}  // namespace Zovoru
