// What the task does when it is started.
#include <set>

#include "fm/ne_synchronisation.h"
#include "fm/ne_synchronisation_task.h"
#include "platform/base/trace.h"
#include "platform/host/extensions.h"
#include "platform/host/inventory.h"
#include "platform/host/timers.h"
#include "src/fm/fmSynchronize/run.h"

namespace Zovoru {
namespace {

int32_t dailyRun() {
  const int32_t result = QzFMAlmSynOperatorWrapper::Instance()->TimeAutoSyn();
  if (result != Result::Ok) traceError("startTask: TimeAutoSyn return %d", result);
  return result;
}

int32_t runOver(const StringList& fdns, int32_t taskId, ProductTaskInfo& progress) {
  SynRun::Tally tally{.attempted = fdns.size()};
  // The run answers Fail for whatever it throws.
  SynRun::Announcement announcement(SynNotify::TimedBegins, SynNotify::TimedEnds, tally.failures,
                                    Result::Fail);
  const int32_t listResult = QzFMAlmSynOperatorWrapper::Instance()->SynNEList(
      fdns, tally.failures, taskId, &progress, SynMode::Timed);
  const int32_t result =
      tally.wasCutShort(listResult) ? Result::Fail : batchResult(tally.failures, fdns.size());
  announcement.endList(result);
  if (result != Result::Ok) traceError("startTask: SynNEList return %d", result);
  return result;
}

}  // namespace

int32_t QzFMAutoNESyncTaskImpl::startTask(int32_t taskId, const tagTaskInfo& info) {
  traceInfo("QzFMAutoNESyncTaskImpl::startTask...........");
  if (!m_takesScheduledRuns && taskId != kDailyRun) {
    traceError("QzFMAutoNESyncTaskImpl::startTask: this task is not an qol task");
    return Result::Fail;
  }
  synUnknowNEAlarms();
  if (taskId == kDailyRun) return dailyRun();

  ProductTaskInfo progress{.State = TaskState::Running};
  const int32_t result = scheduledRun(taskId, info.Parameters, progress);
  SynRun::closeProgress(taskId, progress, result);
  return result;
}

int32_t QzFMAutoNESyncTaskImpl::scheduledRun(int32_t taskId, const std::string& parameters,
                                             ProductTaskInfo& progress) try {
  setTaskInfo(taskId, progress);
  StringList fdns;
  if (const int32_t result = transformInfo(parameters, fdns); result != Result::Ok) {
    traceError("startTask: transformInfo return %d", result);
    return Result::Fail;
  }
  if (const int32_t result = fdns.empty() ? SynRun::listNetwork(fdns) : Result::Ok;
      result != Result::Ok) {
    traceError("startTask: getAllNEObject return %d", result);
    return Result::Fail;
  }
  return runOver(fdns, taskId, progress);
} catch (...) {
  traceError("CheckRight NeSync, throw some exception");
  return Result::Fail;
}

int32_t QzFMAutoNESyncTaskImpl::transformInfo(const std::string& parameters, StringList& fdns) {
  const FunctionTrace scope("QzFMAutoNESyncTaskImpl::transformInfo");
  TaskParameters conditions;
  if (QzFMAutoTaskMgr::Instance()->parseTaskParam(parameters, conditions) != Result::Ok) {
    traceError("transformInfo: parseTaskParam fail");
    return Result::Fail;
  }
  fdns.splice(fdns.end(), conditions["NEFDN"]);
  return Result::Ok;
}

void QzFMAutoNESyncTaskImpl::synUnknowNEAlarms() {
  // The store comes first: an NE that is created in between is then in the inventory. Both give
  // the stored forms of the names, so an NE whose name is not UTF-8 is known too. A name that an
  // earlier version stored with U+FFFD in place of such bytes is no NE's: its alarms go, and the
  // NE's next synchronisation raises those that are active under its name.
  std::set<std::string> withAlarms;
  if (CurAlmMgr::instance()->getAllNEInAlmList(withAlarms) != Result::Ok) {
    traceError("QzFMAutoNESyncTaskImpl::synUnknowNEAlarms, getAllNEInAlmList fail!");
    return;
  }
  StringList fdns;
  if (QzUxIrpPluginplat::getAllNEObject(QzUxIrpPluginplat::kWithManagementSystem, fdns) !=
      Result::Ok) {
    traceError("QzFMAutoNESyncTaskImpl::synUnknowNEAlarms, getAllNEObject fail!");
    return;
  }
  traceInfo("QzFMAutoNESyncTaskImpl::synUnknowNEAlarms, allNE.size:%d, NEInAlmList:%d", fdns.size(),
            withAlarms.size());
  StringList existing;
  if (ProductCustomizeModuleManager::instance()->fdn2Oid(fdns, existing) != Result::Ok) {
    traceError("QzFMAutoNESyncTaskImpl::synUnknowNEAlarms, fdn2Oid fail!");
    return;
  }
  for (const std::string& oid : existing) withAlarms.erase(oid);
  for (const std::string& oid : withAlarms) {
    traceError("QzFMAutoNESyncTaskImpl::synUnknowNEAlarms, NE:%s is not exist", oid);
    SynRun::deleteAlarmsOf(oid);
  }
}

}  // namespace Zovoru
