// The timed task "AutoNESyncTask", which the host's task manager drives. Every run first deletes
// the alarms of NEs that are gone. The daily run then synchronises what is due. A scheduled run
// synchronises the NEs of its parameter "NEFDN", or else all, and reports under its task id.
//
// Init comes before the first run. The rest is safe from any thread, and runs may overlap. Progress
// and result texts belong to the process and outlive the instance.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "fm/export.h"
#include "platform/base/singleton.h"
#include "platform/base/text.h"
#include "platform/host/timed_task.h"

namespace Zovoru {

class ZOVORU_FM_API QzFMAutoNESyncTaskImpl : public QzFMAutoTaskBase {
 public:
  // For getErrorInfo: what follows an NE's name in the result text of a run that partly failed.
  static constexpr int32_t kSuccessSuffix = 35914;
  static constexpr int32_t kFailureSuffix = 35915;

  static QzFMAutoNESyncTaskImpl* instance();
  static void destroy();

  QzFMAutoNESyncTaskImpl(const QzFMAutoNESyncTaskImpl&) = default;
  QzFMAutoNESyncTaskImpl& operator=(const QzFMAutoNESyncTaskImpl&) = default;
  ~QzFMAutoNESyncTaskImpl() override;

  uint32_t getTaskStatus() override;
  [[nodiscard]] int32_t Init(TimerParam& timer, TaskFlag& flag, tagTaskInfo& info) override;
  [[nodiscard]] int32_t startTask(int32_t taskId, const tagTaskInfo& info) override;

  // Both always give Ok. A task id without progress leaves the caller's record alone.
  int32_t setTaskInfo(int32_t taskId, const ProductTaskInfo& progress) override;
  int32_t getTaskInfo(int32_t taskId, ProductTaskInfo& progress) override;
  // Forgets the progress of every run.
  void cleanup() const;

  // The empty text for a code that has none, and before Init.
  void getErrorInfo(int32_t code, std::string& text) override;

  // Deletes the current alarms of the NEs that the inventory no longer lists. When in doubt it
  // deletes nothing.
  void synUnknowNEAlarms();

 private:
  friend class Singleton<QzFMAutoNESyncTaskImpl>;
  QzFMAutoNESyncTaskImpl();

  [[nodiscard]] int32_t scheduledRun(int32_t taskId, const std::string& parameters,
                                     ProductTaskInfo& progress);
  [[nodiscard]] static int32_t transformInfo(const std::string& parameters, StringList& fdns);

  static ACE_Thread_Mutex m_instMutex;
  static Singleton<QzFMAutoNESyncTaskImpl> m_pInstance;

  static RW_Lock m_mapProductTaskInfoMutex;
  // Both are guarded by m_mapProductTaskInfoMutex.
  static std::map<int32_t, ProductTaskInfo> m_mapProductTaskInfo;  // By task id.
  static std::map<int32_t, std::string> m_mapTaskError;            // By result code.
};

}  // namespace Zovoru
