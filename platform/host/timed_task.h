// What passes between the host's task manager and a task that the library offers it. The manager
// calls Init once, then startTask for each run, and may read the progress from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/export.h"
#include "platform/host/timers.h"

namespace Zovoru {

// The task id of the manager's own daily run. Any other id is a run that a user has scheduled.
inline constexpr int32_t kDailyRun = -1;

struct TaskFlag {
  uint32_t Options = 0;  // The bits are the task manager's. No task of the library sets one.
};

struct tagTaskInfo {
  bool IsPeriodic = false;
  bool IsSuspended = false;
  std::string TaskName{};
  std::string Description{};
  int32_t Period = 0;        // In seconds.
  std::string Parameters{};  // See QzFMAutoTaskMgr::parseTaskParam.
};

enum class TaskState : uint8_t {
  NotStarted = 0,
  Running = 1,
  Failed = 2,
  PartlyFailed = 3,
  Succeeded = 4,
};

// The progress of one scheduled run. The first two numbers and the first text are the manager's.
struct ProductTaskInfo {
  int32_t TaskId = 0;
  int32_t RunNumber = 0;
  int32_t Percentage = 0;
  TaskState State = TaskState::NotStarted;
  std::string Remark{};
  std::string ResultText{};

  bool operator==(const ProductTaskInfo&) const = default;
};

class ZOVORU_PLATFORM_API QzFMAutoTaskBase {
 public:
  virtual ~QzFMAutoTaskBase() = default;

  virtual uint32_t getTaskStatus() = 0;
  // The task describes itself in the three records.
  [[nodiscard]] virtual int32_t Init(TimerParam& timer, TaskFlag& flag, tagTaskInfo& info) = 0;
  // Returns when the run is over.
  [[nodiscard]] virtual int32_t startTask(int32_t taskId, const tagTaskInfo& info) = 0;
  virtual int32_t setTaskInfo(int32_t taskId, const ProductTaskInfo& progress) = 0;
  virtual int32_t getTaskInfo(int32_t taskId, ProductTaskInfo& progress) = 0;
  // The text that operators read for a result code.
  virtual void getErrorInfo(int32_t code, std::string& text) = 0;

 protected:
  QzFMAutoTaskBase() = default;
  QzFMAutoTaskBase(const QzFMAutoTaskBase&) = default;
  QzFMAutoTaskBase& operator=(const QzFMAutoTaskBase&) = default;

  bool m_takesScheduledRuns = false;  // Only Init writes it.
};

}  // namespace Zovoru
