// The runs over NEs that the caller names.
#include "fm/ne_synchronisation.h"
#include "fm/ne_synchronisation_task.h"
#include "platform/base/trace.h"
#include "platform/host/extensions.h"
#include "platform/host/inventory.h"
#include "platform/host/string_map.h"
#include "src/fm/fmSynchronize/run.h"

namespace Zovoru {
namespace {

constexpr const char* kList = "QzFMAlmSynOperatorWrapper::SynNEList";
constexpr const char* kCheck = "QzFMAlmSynOperatorWrapper::CheckNeAlm";

// What a list tells its task, if it has one.
class ListReport {
 public:
  ListReport(size_t total, int32_t taskId, ProductTaskInfo* progress)
      : m_total(total),
        m_taskId(taskId),
        m_progress(taskId == QzFMAlmSynOperatorWrapper::kNoTask ? nullptr : progress) {}

  void add(const std::string& fdn, bool succeeded) {
    ++m_done;
    if (!succeeded) ++m_failed;
    if (!m_progress) return;
    m_lines += CRecStringMap::Instance()->getnefdnOIDName(fdn) +
               SynRun::resultText(succeeded ? QzFMAutoNESyncTaskImpl::kSuccessSuffix
                                            : QzFMAutoNESyncTaskImpl::kFailureSuffix);
    m_progress->Percentage = static_cast<int32_t>(m_done * SynRun::kComplete / m_total);
    QzFMAutoNESyncTaskImpl::instance()->setTaskInfo(m_taskId, *m_progress);
  }

  // Returns the list's result.
  int32_t close() {
    const int32_t result = m_failed == 0        ? Result::Ok
                           : m_failed < m_total ? Result::Partial
                                                : Result::Fail;
    if (m_progress) {
      m_progress->ResultText = m_lines;
      SynRun::closeProgress(m_taskId, *m_progress, result);
    }
    return result;
  }

 private:
  const size_t m_total;
  const int32_t m_taskId;
  ProductTaskInfo* const m_progress;
  size_t m_done = 0;
  size_t m_failed = 0;
  std::string m_lines;
};

int32_t checkResult(const FailedNEs& failures, size_t asked) {
  const int32_t result = batchResult(failures, asked);
  if (failures.empty()) traceInfo("QzFMAlmSynOperatorWrapper::CheckNeAlm,fdnErrList.empty()");
  if (result == Result::Partial) traceInfo("CheckNeAlm, FM_HOK");
  if (asked == 1) traceInfo("CheckNeAlm, FM_OK,Rlt2 = Rlt1");
  return result;
}

}  // namespace

int32_t QzFMAlmSynOperatorWrapper::SynNEList(const StringList& fdns, FailedNEs& failures,
                                             int32_t taskId, ProductTaskInfo* progress,
                                             int32_t mode) const try {
  const FunctionTrace scope(kList);
  if (!progress && taskId != kNoTask) {
    traceDebug("QzFMAlmSynOperatorWrapper::SynNEList, pProductTaskInfo is NULL!");
    return Result::Fail;
  }
  const ITOpInfo caller = SynRun::serviceAsCaller(kList);
  CFMDelayCounter pacing = SynRun::pacing();
  ListReport report(fdns.size(), taskId, progress);
  traceInfo("SynNEList, NEList number is: %d", fdns.size());
  for (const std::string& fdn : fdns) {
    if (SynRun::isServiceStopping(kList)) return Result::Fail;
    std::string oid = fdn;
    int32_t result = ProductCustomizeModuleManager::instance()->fdn2Oid(fdn, oid);
    if (result == Result::Ok) result = synchroniseNE(caller, oid, mode, /*storedForm=*/true);
    if (result != Result::Ok) addFdnToErrMap(failures, oid, result);
    report.add(fdn, result == Result::Ok);
    pacing.IncreaseCount();
  }
  return report.close();
} catch (...) {
  traceError("SynNEList, throw some exception");
  return Result::UnexpectedException;
}

int32_t QzFMAlmSynOperatorWrapper::CheckNeAlm(const ClientOPInfo_t& client, const StringList& oids,
                                              FailedNEs& failures) const try {
  const FunctionTrace scope(kCheck);
  const ITOpInfo caller{client.Token};
  bool stopping = false;
  for (const std::string& oid : oids) {
    // The NEs that a stop leaves unchecked count as failed: the answer must not claim them.
    stopping = stopping || SynRun::isServiceStopping(kCheck);
    const int32_t result =
        stopping ? Result::Fail : OnlyOneNeSyn(caller, oid, SynMode::ClientCheck);
    if (result != Result::Ok) {
      traceError("CheckNeAlm, Syn Alarm Failed: %s", oid);
      addFdnToErrMap(failures, oid, result);
    }
  }
  return checkResult(failures, oids.size());
} catch (...) {
  traceError("CheckNeAlm, throw some exception");
  return Result::UnexpectedException;
}

void QzFMAlmSynOperatorWrapper::getMoNameFromErrMap(const FailedNEs& failures,
                                                    std::string& text) const {
  constexpr size_t kMostNames = 5;
  StringList names;
  for (const auto& [code, nes] : failures) {
    for (auto ne = nes.begin(); ne != nes.end() && names.size() < kMostNames; ++ne) {
      names.push_back(CRecStringMap::Instance()->getnefdnOIDName(*ne));
    }
  }
  text = LongToString(countFailedIds(failures)) + ":" + List2String(names, ",");
}

}  // namespace Zovoru
