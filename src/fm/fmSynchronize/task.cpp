// The task's instance, its description, and what it keeps for the task manager.
#include "fm/ne_synchronisation_task.h"
#include "platform/base/clock.h"
#include "platform/base/result.h"
#include "platform/base/trace.h"
#include "platform/host/catalogue.h"

namespace Zovoru {
namespace {

constexpr const char* kTaskName = "AutoNESyncTask";

std::map<int32_t, std::string> readResultTexts() {
  // Wraps a text for use behind a name: a resource text of "Done" becomes ":Done;" and a line
  // break.
  const auto suffix = [](const char* key) { return ":" + ZeltGetResString(key) + ";\n"; };
  return {{Result::Ok, ZeltGetResString("All_synchroniztions_alarm_suc")},
          {Result::Fail, ZeltGetResString("All_synchroniztions_alarm_fail")},
          {Result::Partial, ZeltGetResString("All_synchroniztions_alarm_part_suc")},
          {QzFMAutoNESyncTaskImpl::kFailureSuffix, suffix("Fail")},
          {QzFMAutoNESyncTaskImpl::kSuccessSuffix, suffix("Success")}};
}

void copyAllButTaskId(const ProductTaskInfo& from, ProductTaskInfo& to) {
  // The assignment overwrites the whole record, so the target's id is saved first and put back
  // afterwards.
  const int32_t taskId = to.TaskId;
  to = from;
  to.TaskId = taskId;
}

}  // namespace

ACE_Thread_Mutex QzFMAutoNESyncTaskImpl::m_instMutex;
Singleton<QzFMAutoNESyncTaskImpl> QzFMAutoNESyncTaskImpl::m_pInstance{m_instMutex};
// This one lock guards both maps below, the progress of the tasks and the result texts. All of
// them are static and so do not go away with the instance.
RW_Lock QzFMAutoNESyncTaskImpl::m_mapProductTaskInfoMutex;
std::map<int32_t, ProductTaskInfo> QzFMAutoNESyncTaskImpl::m_mapProductTaskInfo;
std::map<int32_t, std::string> QzFMAutoNESyncTaskImpl::m_mapTaskError;

QzFMAutoNESyncTaskImpl* QzFMAutoNESyncTaskImpl::instance() {
  const FunctionTrace scope("QzFMAutoNESyncTaskImpl::instance");
  return m_pInstance.get();
}

void QzFMAutoNESyncTaskImpl::destroy() { m_pInstance.destroy(); }

QzFMAutoNESyncTaskImpl::QzFMAutoNESyncTaskImpl() {
  const FunctionTrace scope("QzFMAutoNESyncTaskImpl::QzFMAutoNESyncTaskImpl");
}

QzFMAutoNESyncTaskImpl::~QzFMAutoNESyncTaskImpl() {
  const FunctionTrace scope("QzFMAutoNESyncTaskImpl::~QzFMAutoNESyncTaskImpl");
  m_pInstance.forget(this);  // A task manager may delete its tasks itself.
}

uint32_t QzFMAutoNESyncTaskImpl::getTaskStatus() {
  const FunctionTrace scope("QzFMAutoNESyncTaskImpl::getTaskStatus");
  return Result::Ok;
}

int32_t QzFMAutoNESyncTaskImpl::Init(TimerParam& timer, TaskFlag& flag, tagTaskInfo& info) try {
  const FunctionTrace scope("QzFMAutoNESyncTaskImpl::init");
  flag.Options = 0;
  // While this is false, startTask turns away every task id except kDailyRun.
  m_takesScheduledRuns = true;

  info.IsPeriodic = true;
  info.IsSuspended = false;
  info.TaskName = kTaskName;
  info.Description.clear();
  info.Period = kSecondsPerDay;

  timer.TaskName = kTaskName;
  timer.Enabled = 1;
  timer.Repeating = 1;

  // The texts are read before the lock is taken, so that looking them up does not hold back
  // threads that report or ask for progress.
  auto texts = readResultTexts();
  Write_Lock_Guard guard(m_mapProductTaskInfoMutex);
  // merge adds only codes that the map lacks. A second Init therefore leaves the texts from the
  // first as they are.
  m_mapTaskError.merge(texts);
  return Result::Ok;
} catch (...) {
  traceError("QzFMAutoNESyncTaskImpl::init,caught unknown exception");
  return Result::Fail;
}

int32_t QzFMAutoNESyncTaskImpl::setTaskInfo(int32_t taskId, const ProductTaskInfo& progress) {
  const FunctionTrace scope("QzFMAutoNESyncTaskImpl::setTaskInfo");
  Write_Lock_Guard guard(m_mapProductTaskInfoMutex);
  // The first report for a task is stored whole, with the TaskId it carries. Later reports replace
  // everything but that TaskId. The map's key is the taskId argument, which need not equal the id
  // in the record.
  const auto [stored, isNew] = m_mapProductTaskInfo.try_emplace(taskId, progress);
  if (!isNew) copyAllButTaskId(progress, stored->second);
  return Result::Ok;
}

int32_t QzFMAutoNESyncTaskImpl::getTaskInfo(int32_t taskId, ProductTaskInfo& progress) {
  const FunctionTrace scope("QzFMAutoNESyncTaskImpl::getTaskInfo");
  Read_Lock_Guard guard(m_mapProductTaskInfoMutex);
  const auto stored = m_mapProductTaskInfo.find(taskId);
  // For a task without stored progress the caller's record stays untouched, and the answer is Ok
  // all the same. A caller should therefore fill the record with sensible values first.
  if (stored != m_mapProductTaskInfo.end()) copyAllButTaskId(stored->second, progress);
  return Result::Ok;
}

void QzFMAutoNESyncTaskImpl::cleanup() const {
  // A const method may clear the map because it is static and not part of the object. The result
  // texts stay, since getErrorInfo needs them for later runs.
  Write_Lock_Guard guard(m_mapProductTaskInfoMutex);
  m_mapProductTaskInfo.clear();
}

void QzFMAutoNESyncTaskImpl::getErrorInfo(int32_t code, std::string& text) {
  const FunctionTrace scope("QzFMAutoNESyncTaskImpl::getErrorInfo");
  Read_Lock_Guard guard(m_mapProductTaskInfoMutex);
  const auto found = m_mapTaskError.find(code);
  // An unknown code gives an empty text, as does any code before Init has filled the map. The text
  // is copied while the read lock is held, so the caller's string does not depend on the map
  // afterwards.
  text = found == m_mapTaskError.end() ? "" : found->second;
}

}  // namespace Zovoru
