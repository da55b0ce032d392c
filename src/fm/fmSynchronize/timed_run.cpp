// The daily run, which synchronises what is due.
#include <algorithm>

#include "fm/ne_synchronisation.h"
#include "fm/ne_synchronisation_attributes.h"
#include "platform/base/clock.h"
#include "platform/base/trace.h"
#include "platform/host/audit.h"
#include "platform/host/extensions.h"
#include "src/fm/fmSynchronize/run.h"

namespace Zovoru {
namespace {

constexpr const char* kOperation = "QzFMAlmSynOperatorWrapper::TimeAutoSyn";
constexpr int32_t kAuditOperation = 20001;

bool hasCycle(const CNEAutoSynAttr_t& entry) { return entry.SynCycle > 0; }

class TimedRun {
 public:
  explicit TimedRun(const QzFMAlmSynOperatorWrapper& synchroniser) : m_synchroniser(synchroniser) {}

  int32_t run(const NEAutoSynAttrList& entries, bool complete) {
    const auto network = std::ranges::find_if(
        entries, [&](const auto& entry) { return isDue(entry) && entry.IsAllNetwork; });
    int32_t result = network != entries.end() ? wholeNetwork(*network) : singleNEs(entries);
    if (!complete) result = Result::Fail;
    CFMAudit::Instance()->handleSysAudit(result, static_cast<uint32_t>(m_tally.attempted),
                                         countFailedIds(m_tally.failures), kAuditOperation);
    return result;
  }

 private:
  bool isDue(const CNEAutoSynAttr_t& entry) const {
    traceInfo(
        "QzFMAlmSynOperatorWrapper::TimeAutoSyn, NEFDN:%s, lSynCyc:%d, lSynTime:%d, lCurTime:%d",
        entry.NeOid, entry.SynCycle, entry.LastSynTime, m_now);
    return hasCycle(entry) && isOver(entry.LastSynTime, entry.SynCycle);
  }

  bool isOver(int32_t lastRun, int32_t cycleDays) const {
    return ageOfStamp(lastRun, m_now) >=
           int64_t{cycleDays} * kSecondsPerDay - QzFMAlmSynOperatorWrapper::kCycleLeewaySeconds;
  }

  // A run that did not get to every NE, or that a stop may have kept from one, leaves the network
  // due.
  int32_t wholeNetwork(const CNEAutoSynAttr_t& entry) {
    SynRun::Announcement announcement(SynNotify::TimedBegins, SynNotify::TimedEnds,
                                      m_tally.failures);
    StringList fdns;
    if (SynRun::listNetwork(fdns) != Result::Ok) {
      announcement.endList(Result::Fail);
      return Result::Fail;
    }
    traceDebug("QzFMAlmSynOperatorWrapper::TimeAutoSyn, get all NE number: %d", fdns.size());
    m_tally.attempted = fdns.size();
    const int32_t listResult = m_synchroniser.SynNEList(
        fdns, m_tally.failures, QzFMAlmSynOperatorWrapper::kNoTask, nullptr, SynMode::Timed);
    traceInfo("QzFMAlmSynOperatorWrapper::TimeAutoSyn, SynNEList return value: %d", listResult);
    announcement.endList(listResult);
    if (m_tally.wasCutShort(listResult)) return listResult;
    if (m_tally.mayBeKeptByStop()) return m_tally.result();
    CNEAutoSynAttrMgr::instance()->setNEAutoSynTime(entry.NeOid, m_now);
    traceInfo("TimeAutoSyn, setNEAutoSynTime is: %d", m_now);
    return m_tally.result();
  }

  int32_t singleNEs(const NEAutoSynAttrList& entries) {
    if (std::ranges::none_of(entries, hasCycle)) return Result::NothingToSynchronise;
    SynRun::Announcement announcement(SynNotify::TimedBegins, SynNotify::TimedEnds,
                                      m_tally.failures);
    const ITOpInfo caller = SynRun::serviceAsCaller(kOperation);
    CFMDelayCounter pacing = SynRun::pacing();
    bool stopping = false;
    for (const CNEAutoSynAttr_t& entry : entries) {
      if (!isDue(entry)) continue;
      // The NEs that a stop leaves out count as failed, and stay due.
      stopping = stopping || SynRun::isServiceStopping(kOperation);
      if (stopping) {
        m_tally.count(entry.NeOid, Result::Fail);
        continue;
      }
      oneNE(caller, entry.NeOid);
      pacing.IncreaseCount();
    }
    announcement.end(m_tally);
    return m_tally.result();
  }

  // An NE that fails waits for its next turn like any other, unless a stop kept it from this one.
  void oneNE(const ITOpInfo& caller, const std::string& oid) {
    const int32_t result = SynRun::Access::synchronise(m_synchroniser, caller, oid, SynMode::Timed);
    m_tally.count(oid, result);
    traceDebug(
        "QzFMAlmSynOperatorWrapper::TimeAutoSyn, Sync NE:%s, return value:%d, lCurTime= %ld ", oid,
        result, m_now);
    if (SynRun::mayBeKeptByStop(result)) return;
    CNEAutoSynAttrMgr::instance()->setNEAutoSynTime(oid, m_now);
  }

  const QzFMAlmSynOperatorWrapper& m_synchroniser;
  const int32_t m_now = currentTime();
  SynRun::Tally m_tally;
};

}  // namespace

int32_t QzFMAlmSynOperatorWrapper::TimeAutoSyn() const try {
  const FunctionTrace scope(kOperation);
  NEAutoSynAttrList entries;
  const bool complete = CNEAutoSynAttrMgr::instance()->getNEAutoSynAttrs(entries) == Result::Ok;
  traceInfo("QzFMAlmSynOperatorWrapper::TimeAutoSyn, getNEAutoSynAttrs number: %d", entries.size());
  return TimedRun(*this).run(entries, complete);
} catch (...) {
  traceError("throw some exception, TimeAutoSyn");
  return Result::UnexpectedException;
}

}  // namespace Zovoru
