// The steps that a comment on one record shares with a comment on many.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/store/alarm_log.h"
#include "platform/store/current_alarms.h"

namespace Zovoru::CommentWrites {

inline constexpr const char* kAddOperation = "Add_Alm_Comment";
inline constexpr const char* kUpdateOperation = "Update_Alm_Comment";

inline constexpr int32_t kCommentBit = 1;

// A cleared comment has no author and no time.
inline AlarmComment commentBy(int32_t userId, const std::string& text) {
  if (text.empty()) return {};
  return {.Text = text, .Operator = userId, .Utc = currentTime(), .Flag = kCommentBit};
}

inline int32_t setParamFlag(int32_t flagWord, int32_t commentFlag) {
  return (flagWord & ~kCommentBit) | commentFlag;
}

inline std::string newFlagWord(const AlmRecord_t& record, const AlarmComment& comment) {
  return LongToString(setParamFlag(record.getFlag(), comment.Flag));
}

inline AlarmAttribute_t requestFor(CsnList csns, const AlarmComment& comment,
                                   std::string flagWord) {
  return {std::move(csns),
          {{AlarmAttribute::ShortComment, comment.Text},
           {AlarmAttribute::CommentOperator, LongToString(comment.Operator)},
           {AlarmAttribute::CommentUtc, LongToString(comment.Utc)},
           {AlarmAttribute::FlagWord, std::move(flagWord)}}};
}

[[nodiscard]] inline int32_t changeInMemory(const AlarmAttribute_t& request, CsnList& notHeld,
                                            bool queue) {
  ChangeOp unwanted;
  const int32_t result = CurAlmMgr::instance()->setAlarmAttrByLogId(request, notHeld, unwanted,
                                                                    /*allOrNothing=*/false, queue);
  if (result == Result::Ok) return result;
  traceError(
      "CAlmOperateTask::setAlarmAttribute, CurAlmMgr::instance()->setAlarmAttribute fail, Rtn: %d",
      result);
  return result;
}

[[nodiscard]] inline int32_t changeInAlarmLog(const AlarmAttribute_t& request,
                                              FailedIds& failures) {
  CurAlmMgr& current = *CurAlmMgr::instance();
  // This only waits. An alarm that has not arrived afterwards is filed by the log.
  if (current.isDumpingLogs(request.Csns)) {
    std::ignore = current.storeIntoDB(StoreMode::MovingAlarms);
  }
  return CAlarmLogMgr::instance()->setAlarmAttribute(request, failures);
}

}  // namespace Zovoru::CommentWrites
