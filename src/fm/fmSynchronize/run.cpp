/*
 * Holds the pieces from which a synchronisation run over many NEs is built. A run counts its NEs
 * and failures in a Tally, and an Announcement refers to those failures instead of copying them,
 * so the Tally must outlive it. The Announcement sends its opening notice when it is made and its
 * closing notice once the result is known, at the latest from its destructor.
 */
#include "src/fm/fmSynchronize/run.h"

#include <algorithm>

#include "fm/ne_synchronisation_task.h"
#include "platform/base/service_flag.h"
#include "platform/base/trace.h"
#include "platform/host/events.h"
#include "platform/host/inventory.h"
#include "platform/host/rights.h"
#include "platform/host/system_attributes.h"

namespace Zovoru::SynRun {
namespace {

constexpr int32_t kNoResultYet = -1;

void notify(int32_t code, int32_t result, const std::string& text = "") {
  CFMMessageSendTool::instance()->sendOtherNotifyMessage({code, result, text});
}

std::string namesOf(const FailedNEs& failures) {
  std::string names;
  QzFMAlmSynOperatorWrapper::Instance()->getMoNameFromErrMap(failures, names);
  return names;
}

}  // namespace

bool isServiceStopping(const char* operation) {
  if (CFMServiceFlag::instance()->getServiceStatus() != CFMServiceFlag::kStopping) return false;
  traceError("%s, the system is stopping!", operation);
  return true;
}

bool mayBeKeptByStop(int32_t result) {
  // An NE that succeeded is not due again, even if the service has begun to stop since.
  if (result == Result::Ok) return false;
  return result == Result::NotRunning ||
         CFMServiceFlag::instance()->getServiceStatus() == CFMServiceFlag::kStopping;
}

ITOpInfo serviceAsCaller(const char* operation) {
  ITOpInfo caller;
  if (CFMCallSMImpl::instance()->getServiceToken(caller.Token) != Result::Ok) {
    traceError("%s, getServiceToken failed", operation);
  }
  return caller;
}

CFMDelayCounter pacing() { return CFMDelayCounter(CSysAttr::Instance()->GetSyncNenumPerSecond()); }

int32_t listNetwork(StringList& fdns) {
  return QzUxIrpPluginplat::getAllNEObject(QzUxIrpPluginplat::kManagedNEsOnly, fdns);
}

void deleteAlarmsOf(const std::string& goneNE) {
  bool deletedAny = false;
  const int32_t result = CurAlmMgr::instance()->delNEAlarmsHeldAs(goneNE, deletedAny);
  if (result != Result::Ok) traceError("delNEAlarms, NE:%s keeps its alarms: %d", goneNE, result);
}

void Tally::count(const std::string& ne, int32_t result) {
  ++attempted;
  if (result != Result::Ok) addFdnToErrMap(failures, ne, result);
}

int32_t Tally::result() const {
  // With nothing attempted there is no share of failures to judge, so this case is settled before
  // batchResult is asked.
  return attempted == 0 ? Result::NothingToSynchronise : batchResult(failures, attempted);
}

bool Tally::wasCutShort(int32_t listResult) const {
  if (Result::isOkOrPartial(listResult)) return false;
  // With 10 attempted, 3 failed ids and a list result that is neither Ok nor Partial, 3 < 10 shows
  // that some NEs are not accounted for. With 10 failed ids the failures tell the whole story.
  return static_cast<size_t>(countFailedIds(failures)) < attempted;
}

bool Tally::mayBeKeptByStop() const {
  // The failures are keyed by result code, so one check serves all NEs under that code. Without
  // failures the answer is false, even while the service stops.
  return std::ranges::any_of(
      failures, [](const auto& entry) { return SynRun::mayBeKeptByStop(entry.first); });
}

Announcement::Announcement(int32_t begins, int32_t ends, const FailedNEs& failures,
                           int32_t abandoned)
    : m_ends(ends), m_failures(failures), m_abandoned(abandoned) {
  notify(begins, kNoResultYet);
}

Announcement::~Announcement() {
  if (m_closed) return;
  // No exception may leave a destructor, least of all one that runs while another exception
  // unwinds the run.
  try {
    close(m_abandoned, /*named=*/true);
  } catch (...) {
    // Naming the failures is what may fail here; the end itself must still go out.
    try {
      notify(m_ends, m_abandoned);
    } catch (...) {
      traceError("The end of a synchronisation run could not be announced");
    }
  }
}

void Announcement::endList(int32_t result) { close(result, result != Result::Ok); }

void Announcement::end(const Tally& tally) { close(tally.result(), tally.attempted != 0); }

void Announcement::close(int32_t result, bool named) {
  // The names come before m_closed is set: if collecting them throws, the destructor still sees an
  // open run and sends its end. The flag is set before the notice, so a run whose notice throws in
  // endList or end is not announced a second time.
  const std::string text = named ? namesOf(m_failures) : "";
  m_closed = true;
  notify(m_ends, result, text);
}

std::string resultText(int32_t code) {
  std::string text;
  QzFMAutoNESyncTaskImpl::instance()->getErrorInfo(code, text);
  return text;
}

void closeProgress(int32_t taskId, ProductTaskInfo& progress, int32_t result) {
  progress.Percentage = kComplete;
  if (result == Result::Partial) {
    progress.State = TaskState::PartlyFailed;
  } else {
    progress.State = result == Result::Ok ? TaskState::Succeeded : TaskState::Failed;
    // Every code that is neither Ok nor Partial gets the text for Fail, whatever its own value.
    progress.ResultText = resultText(result == Result::Ok ? Result::Ok : Result::Fail);
  }
  QzFMAutoNESyncTaskImpl::instance()->setTaskInfo(taskId, progress);
}

}  // namespace Zovoru::SynRun
