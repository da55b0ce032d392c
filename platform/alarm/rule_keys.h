// The keys of a filter rule's conditions, with the values that each holds. Keys are compared
// exactly and numbers are decimal texts. Stored rules contain these texts, so they never change.
#pragma once

namespace Zovoru {

namespace RuleKey {
// The NE sources. A rule covers what any of them names, and every NE when it has none.
inline constexpr const char* NE = "NE";          // FDNs of NEs, or kAllObjectsFdn.
inline constexpr const char* Fdn = "FDN";        // FDNs of objects, or kAllObjectsFdn.
inline constexpr const char* NEType = "NETYPE";  // NE types, or kAllNETypes.

inline constexpr const char* Info = "INFO";  // Alarm kinds: NE type, alarm id, NE type, ...
inline constexpr const char* Level = "LEVEL";
inline constexpr const char* Type = "TYPE";
inline constexpr const char* Category = "CATEGORY";      // One RecordType.
inline constexpr const char* ExtendInfo = "EXTENDINFO";  // kLike or kUnlike, then patterns.
inline constexpr const char* SpecialAlarmStatus = "SPECIALALARMSTATUS";

inline constexpr const char* TimeMode = "TIMEMODE";    // One TimeMode; see validity.h.
inline constexpr const char* StartTime = "STARTTIME";  // A date and a time of day.
inline constexpr const char* EndTime = "ENDTIME";      // The same.
inline constexpr const char* TimeCond = "TimeCond";    // One text; see time_condition.h.
inline constexpr const char* DelayTime = "DELAYTIME";  // Seconds.

inline constexpr const char* Active = "ACTIVE";  // 1 or 0. A rule without it is inactive.
inline constexpr const char* Priority = "PRIORITY";
inline constexpr const char* Memo = "MEMO";
}  // namespace RuleKey

inline constexpr const char* kAllNETypes = "-1";
inline constexpr const char* kLike = "LIKE";
inline constexpr const char* kUnlike = "UNLIKE";

}  // namespace Zovoru
