// The way of new alarms through the host's product alarm processor.
#include <new>
#include <vector>

#include "fm/ne_synchronisation.h"
#include "platform/alarm/validity.h"
#include "platform/base/clock.h"
#include "platform/base/platform_call.h"
#include "platform/host/mediation.h"
#include "platform/host/services.h"
#include "platform/host/system_attributes.h"

namespace Zovoru {
namespace {

constexpr size_t kBatchSize = 100;
constexpr int32_t kMillisecondsBetweenBatches = 1000;

int32_t runProcessor(ProductAlarmProcess& processor, AlmRecordList& alarms) {
  const CallUnderWay inTheHost;
  try {
    return processor.process(alarms);
  } catch (...) {
    traceError("productProcessSynAlarm, catch exception");
    return ProductAlarmProcess::kDone;
  }
}

// What may go on to mediation. The management system's own alarms pass the processor by.
AlmRecordList processed(ProductAlarmProcess& processor, const AlmRecordPtrList& newAlarms) {
  AlmRecordList ordinary;
  AlmRecordList own;
  for (const AlmRecordPtr& alarm : newAlarms) {
    (alarm->NEType == kManagementSystemNEType ? own : ordinary).push_back(*alarm);
  }
  traceDebug("productProcessSynAlarm, totalAlm:newAlm:OMCAlm=(%d,%d,%d)", newAlarms.size(),
             ordinary.size(), own.size());
  const int32_t code = runProcessor(processor, ordinary);
  traceDebug("productProcessSynAlarm, retcode=%d, get %d alarms", code, ordinary.size());
  ordinary.splice(ordinary.end(), own);
  traceDebug("productProcessSynAlarm,after adding(pAddOMCNE pAddCommonAlm) tmpNewRecsList size:%d ",
             ordinary.size());
  if (code != ProductAlarmProcess::kDone) ordinary.clear();
  return ordinary;
}

bool liesInsideItsNE(const AlmRecord_t& alarm) {
  if (CAlmValidCheck::isFdnParent(alarm.NE.FDN, alarm.FDN, /*includeSelf=*/true)) return true;
  traceError("productProcessSynAlarm, NEFDN[%s] not parent of FDN[%s]!", alarm.NE.FDN, alarm.FDN);
  return false;
}

// The full batches, and last the rest, which is less than a batch. All are made before the first
// goes, so that memory which runs out while they are made has sent none.
std::vector<AlmRecordPtrList> batchesOf(AlmRecordList alarms) {
  std::vector<AlmRecordPtrList> batches(1);
  for (AlmRecord_t& alarm : alarms) {
    if (!liesInsideItsNE(alarm)) continue;
    batches.back().push_back(makeRecordPtr(std::move(alarm)));
    if (batches.back().size() == kBatchSize) batches.emplace_back();
  }
  return batches;
}

// Returns the rest.
AlmRecordPtrList sendFullBatches(std::vector<AlmRecordPtrList>& batches) {
  for (size_t i = 0; i + 1 < batches.size(); ++i) {
    traceInfo("productProcessSynAlarm, SendNewAlm 100");
    CFMCallMedImpl::sendToMed(batches[i]);
    Sleep(kMillisecondsBetweenBatches);
  }
  return std::move(batches.back());
}

}  // namespace

void QzFMAlmSynOperatorWrapper::productProcessSynAlarm(AlmRecordPtrList& newAlarms) const {
  if (newAlarms.empty()) {
    traceInfo("productProcessSynAlarm, AlarmPtrList  is empty!");
  } else if (!CSysAttr::Instance()->GetEnableAlarmProcessFlag()) {
    traceError("productProcessSynAlarm, EnableAlarmProcess false");
  } else if (const auto processor = hostServices()->productAlarmProcessor) {
    std::vector<AlmRecordPtrList> batches;
    try {
      batches = batchesOf(processed(*processor, newAlarms));
    } catch (const std::bad_alloc&) {
      // The alarms are stored already, so they go on as when the processor throws.
      traceError("productProcessSynAlarm, memory ran out, the alarms go on as they are");
      return;
    }
    newAlarms = sendFullBatches(batches);
  } else {
    traceError("productProcessSynAlarm, g_productLibManager is NULL");
  }
}

}  // namespace Zovoru
