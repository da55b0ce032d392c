// One alarm or event. It is a plain value: whoever shares one between threads guards it.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>

#include "platform/alarm/alarm_info.h"
#include "platform/alarm/codes.h"
#include "platform/base/smart_point.h"

namespace Zovoru {

inline constexpr int32_t kNoLink = -1;

struct NEInfo_t {
  std::string FDN{};
  std::string OID{};  // Set by the store.

  bool operator==(const NEInfo_t&) const = default;
};

// What an operator has attached to a record.
struct AlarmComment {
  std::string Text{};
  int32_t Operator = 0;  // A user id.
  int32_t Utc = 0;
  int32_t Flag = 0;  // The record's flag word. Bit 0 is set while there is a text.

  bool operator==(const AlarmComment&) const = default;
};

// Times are seconds since 1970 in UTC. Each "Dst" is the server's daylight-saving offset then.
struct AlmRecord_t {
  // What the source reports.
  int8_t LogType = RecordType::Alarm;
  NEInfo_t NE{};
  int32_t NEType = 0;
  std::string FDN{};  // The object at fault. The store fills an empty one with the NE's.
  std::string MoName{};
  AlarmInfo_t AlarmInfo{};
  int8_t Level = 1;
  int8_t Type = 1;
  int32_t OccurUtc = 0;
  int32_t AgentCsn = 0;  // The NE's own serial number of the alarm.
  int32_t EventSubType = 0;
  int32_t SpecialAlarmStatus = 0;  // 0 for an ordinary alarm.
  std::string ExtendInfo{};
  std::string LinkFDN{};
  int32_t LinkType = kNoLink;

  // What happens to it afterwards.
  int8_t IsCleared = 0;
  int32_t ClearUtc = 0;
  int32_t ClearDst = 0;
  int8_t IsConfirmed = 0;
  int32_t AckUtc = 0;
  int32_t AckDst = 0;
  int32_t AckMarker = 0;  // The id of the user who acknowledged, or -1 for a rule.
  int8_t StateFlags = 0;
  AlarmComment Comment{};

  // What the store works out.
  int32_t LogId = 0;  // The CSN.
  int32_t NEFDNId = 0;
  int32_t FDNId = 0;
  int32_t LinkFDNId = kNoLink;
  int32_t OccurDst = 0;
  int32_t OccurTime = 0;  // OccurUtc in the server's local time.

  // Tells the post-processing stage why it gets the record. Never stored.
  int8_t AlarmEventFlag = 0;

  // Cleared and acknowledged: the alarm is history.
  bool isFinished() const { return IsCleared == 1 && IsConfirmed == 1; }

  int32_t getLogId() const { return LogId; }
  int32_t getAgentCsn() const { return AgentCsn; }
  int32_t getGroupId() const { return AlarmInfo.NEType; }
  int32_t getEventSubType() const { return EventSubType; }
  int32_t getClearUtcTime() const { return ClearUtc; }
  int32_t getFlag() const { return Comment.Flag; }
  const NEInfo_t& getNE() const { return NE; }

  void setAckUtcTime(int32_t utc) { AckUtc = utc; }
  void setAckDst(int32_t offset) { AckDst = offset; }
  void setAlarmEventFlag(int8_t flag) { AlarmEventFlag = flag; }

  bool operator==(const AlmRecord_t&) const = default;
};

using AlmRecordPtr = FMSmartPoint<AlmRecord_t, FMSmartPointPoolLockStrategy<10>>;

using CsnList = std::list<int32_t>;
using AlmRecordList = std::list<AlmRecord_t>;
using AlmRecordPtrList = std::list<AlmRecordPtr>;
using AlmRecordMap = std::map<int32_t, AlmRecord_t>;  // By CSN.

inline AlmRecordPtr makeRecordPtr(AlmRecord_t record) {
  return AlmRecordPtr(new AlmRecord_t(std::move(record)));
}

}  // namespace Zovoru
