// Which alarms the rules acknowledge. This runs for every cleared alarm, and allocates nothing.

#include "fm/auto_acknowledge.h"
#include "platform/base/clock.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

// The marker of an alarm that no user has acknowledged.
constexpr int32_t kByRule = -1;
constexpr int8_t kAcknowledgedWhenCleared = 4;

bool awaitsAcknowledgement(const AlmRecord_t& alarm) {
  return alarm.IsCleared == 1 && alarm.IsConfirmed == 0;
}

void acknowledge(AlmRecord_t& alarm, int32_t utc, int32_t dstOffset) {
  alarm.setAckUtcTime(utc);
  alarm.setAckDst(dstOffset);
  alarm.AckMarker = kByRule;
  alarm.IsConfirmed = 1;
  alarm.StateFlags |= kAcknowledgedWhenCleared;
}

}  // namespace

bool QzFMAutoAckAlarm::needRealTimeAck(const AlmRecord_t& alarm) const {
  return awaitsAcknowledgement(alarm) && anyRuleMatches(AutoAckType::RealTime, alarm);
}

bool QzFMAutoAckAlarm::needDelayTimeAck(const AlmRecord_t& alarm) const {
  if (!awaitsAcknowledgement(alarm)) return false;
  const int64_t clearedFor = secondsSince(alarm.getClearUtcTime());
  return clearedFor >= int64_t{m_lDelayTime} * kSecondsPerDay &&
         anyRuleMatches(AutoAckType::Timed, alarm);
}

bool QzFMAutoAckAlarm::anyRuleMatches(int32_t ackType, const AlmRecord_t& alarm) const {
  Read_Lock_Guard guard(lockOf(ackType));
  return expressionsOf(*this, ackType, ruleSetInForce()).anyMatches(alarm);
}

void QzFMAutoAckAlarm::autoAckAlarm(int32_t ackType, AlmRecordPtrList& alarms,
                                    AlmRecordPtrList& acknowledged) const {
  const int32_t now = currentTime();
  const int32_t dstOffset = QzFMTimeUtil::GetSvrCurrentDstOffset(now);
  const auto isDue = [&](const AlmRecord_t& alarm) {
    if (ackType == AutoAckType::RealTime) return needRealTimeAck(alarm);
    return ackType == AutoAckType::Timed && needDelayTimeAck(alarm);
  };
  for (auto next = alarms.begin(); next != alarms.end();) {
    const auto alarm = next++;
    if (!isDue(**alarm)) continue;
    acknowledge(**alarm, now, dstOffset);
    acknowledged.splice(acknowledged.end(), alarms, alarm);
  }
}

bool QzFMAutoAckAlarm::hasAutoAckRule(int32_t ackType) const {
  if (ackType != AutoAckType::RealTime && ackType != AutoAckType::Timed) {
    traceError("QzFMAutoAckAlarm::hasAutoAckRule: unsupported ack type %d", ackType);
    return false;
  }
  Read_Lock_Guard guard(lockOf(ackType));
  return !expressionsOf(*this, ackType, AutoAckMode::LevelRules).empty() ||
         !expressionsOf(*this, ackType, AutoAckMode::CustomRules).empty();
}

}  // namespace Zovoru
