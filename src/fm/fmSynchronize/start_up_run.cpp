// The run at service start, and its way over the work queue.
#include <algorithm>
#include <new>
#include <tuple>

#include "fm/ne_synchronisation.h"
#include "fm/ne_synchronisation_attributes.h"
#include "platform/base/clock.h"
#include "platform/base/platform_call.h"
#include "platform/base/trace.h"
#include "platform/host/extensions.h"
#include "platform/host/work_queue.h"
#include "src/fm/fmSynchronize/run.h"

namespace Zovoru {
namespace {

constexpr const char* kOperation = "QzFMAlmSynOperatorWrapper::SystemStartSyn";
constexpr int32_t kDelayMilliseconds = 3000;

// The nothrow form gives null when memory runs out, so that SystemSyn can answer OutOfMemory. A
// bad_alloc would end in its catch block and come back as Fail. Arguments are taken by value and
// copied into the new object.
template <class T, class... Arguments>
std::unique_ptr<T> makeOrNull(Arguments... arguments) {
  return std::unique_ptr<T>(new (std::nothrow) T(arguments...));
}

int32_t wholeNetwork(const QzFMAlmSynOperatorWrapper& synchroniser, SynRun::Tally& tally,
                     SynRun::Announcement& announcement) {
  StringList fdns;
  if (SynRun::listNetwork(fdns) != Result::Ok) {
    announcement.endList(Result::Fail);
    return Result::Fail;
  }
  traceInfo("QzFMAlmSynOperatorWrapper::SystemStartSyn: %d NE need to be syned", fdns.size());
  // Set before the list runs, because the results below weigh the failures that SynNEList adds
  // against this number. With none, end() sends NothingToSynchronise and names no failures.
  tally.attempted = fdns.size();
  if (fdns.empty()) {
    announcement.end(tally);
    return Result::NothingToSynchronise;
  }
  const int32_t listResult = synchroniser.SynNEList(
      fdns, tally.failures, QzFMAlmSynOperatorWrapper::kNoTask, nullptr, SynMode::StartUp);
  announcement.endList(listResult);
  // The clients have been told the list's own result. The caller gets the one worked out from the
  // tally, unless the list ended early and the failures cover only part of the NEs.
  return tally.wasCutShort(listResult) ? listResult : tally.result();
}

int32_t oneNE(const QzFMAlmSynOperatorWrapper& synchroniser, const ITOpInfo& caller,
              const std::string& oid) {
  const int32_t result = SynRun::Access::synchronise(synchroniser, caller, oid, SynMode::StartUp);
  if (result != Result::Ok) {
    traceError("QzFMAlmSynOperatorWrapper::SystemStartSyn: syn Ne %s failed, return value: %d", oid,
               result);
  }
  return result;
}

int32_t singleNEs(const QzFMAlmSynOperatorWrapper& synchroniser, const NEAutoSynAttrList& entries,
                  SynRun::Tally& tally, SynRun::Announcement& announcement) {
  const ITOpInfo caller = SynRun::serviceAsCaller(kOperation);
  CFMDelayCounter pacing = SynRun::pacing();
  bool stopping = false;
  for (const CNEAutoSynAttr_t& entry : entries) {
    if (!entry.IsStartSyn) continue;
    // The NEs that a stop leaves out count as failed.
    stopping = stopping || SynRun::isServiceStopping(kOperation);
    // Once a stop is seen, the loop goes on without asking devices, so the tally still covers each
    // entry marked for the start. With 5 such entries and a stop seen before the third, attempted
    // ends at 5 and the last 3 are failures.
    if (stopping) {
      tally.count(entry.NeOid, Result::Fail);
      continue;
    }
    tally.count(entry.NeOid, oneNE(synchroniser, caller, entry.NeOid));
    // Only NEs that were really tried count towards the pace; those left out by a stop pass
    // without delay.
    pacing.IncreaseCount();
    traceInfo("QzFMAlmSynOperatorWrapper::SystemStartSyn, SynNE is: %s", entry.NeOid);
  }
  announcement.end(tally);
  return tally.result();
}

int32_t runOver(const QzFMAlmSynOperatorWrapper& synchroniser, const NEAutoSynAttrList& entries) {
  // Checked before the Announcement exists, so a start with no marked entry sends clients neither
  // a beginning nor an end.
  if (std::ranges::none_of(entries, &CNEAutoSynAttr_t::IsStartSyn)) {
    return Result::NothingToSynchronise;
  }
  // Must be declared before the announcement, which keeps a reference to its failures. Locals are
  // destroyed in reverse order, so the announcement's destructor can still read them.
  SynRun::Tally tally;
  SynRun::Announcement announcement(SynNotify::StartUpBegins, SynNotify::StartUpEnds,
                                    tally.failures);
  // One marked entry for the whole network outweighs all single entries, which are then not walked
  // at all. An entry for the whole network that is not marked for the start has no say.
  const bool network = std::ranges::any_of(
      entries, [](const auto& entry) { return entry.IsStartSyn && entry.IsAllNetwork; });
  return network ? wholeNetwork(synchroniser, tally, announcement)
                 : singleNEs(synchroniser, entries, tally, announcement);
}

}  // namespace

int32_t QzFMAlmSynOperatorWrapper::SystemSyn(int32_t type) const try {
  // The queue runs nothing for a platform that is not running, nor in a forked child.
  if (const int32_t refused = PlatformCall::refusalHere(); refused != Result::Ok) return refused;
  auto pack = makeOrNull<CFMAsynMsgPack>();
  if (!pack) {
    traceWarning("SystemSyn, MsgPack == NULL,");
    return Result::OutOfMemory;
  }
  auto parameter = makeOrNull<int32_t>(type);
  if (!parameter) {
    traceWarning("SystemSyn, pSyncType == NULL,");
    return Result::OutOfMemory;
  }
  pack->setCall(do_SystemStartSyn, std::move(parameter));
  CFMTaskMgr::Instance()->PutMsg(std::move(pack));
  // Ok means that the run is queued, not that it has succeeded or even begun.
  return Result::Ok;
} catch (...) {
  traceError("SystemSyn, throw some exception");
  return Result::Fail;
}

int32_t QzFMAlmSynOperatorWrapper::do_SystemStartSyn(void* type) {
  const FunctionTrace scope("QzFMAlmSynOperatorWrapper::do_SystemStartSyn");
  // Takes ownership of the value that SystemSyn allocated, so it is freed on each way out. The
  // pointer must therefore come from new int32_t, or be null.
  const std::unique_ptr<int32_t> startType(static_cast<int32_t*>(type));
  if (!startType) {
    traceInfo("do_SystemStartSyn: pParam is NULL");
    return Result::Ok;
  }
  // The wait belongs to the queued call, so whoever called SystemSyn is not held up by it.
  if (*startType == kDelayedStart) {
    traceInfo("do_SystemStartSyn: start sync, wait 3s");
    Sleep(kDelayMilliseconds);
  }
  std::ignore = Instance()->SystemStartSyn();  // Clients learn the result from the notify.
  return Result::Ok;
}

int32_t QzFMAlmSynOperatorWrapper::SystemStartSyn() const try {
  const FunctionTrace scope(kOperation);
  NEAutoSynAttrList entries;
  // A failed read does not stop the run: the entries that did arrive are still synchronised. The
  // answer is then Fail, even if each of them went well.
  const bool complete = CNEAutoSynAttrMgr::instance()->getNEAutoSynAttrs(entries) == Result::Ok;
  const int32_t result = runOver(*this, entries);
  return complete ? result : Result::Fail;
} catch (...) {
  traceError("QzFMAlmSynOperatorWrapper::SystemStartSyn: unknown exception caught.");
  // The same code that runOver's announcement sends by default when an exception cuts the run
  // short, so clients and caller hear the same.
  return Result::UnexpectedException;
}

}  // namespace Zovoru
