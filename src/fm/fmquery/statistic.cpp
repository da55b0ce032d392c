#include "fm/statistic.h"

#include "platform/base/condition_lock.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/host/system_attributes.h"
#include "src/fm/fmquery/statistic_run.h"
#include "src/fm/fmquery/statistic_texts.h"

namespace Zovoru {
namespace {

constexpr const char* kMaxRunsKey = "/zelt/tarn/common_set/statistic_max_num";
constexpr int32_t kMaxRuns = 2;

int32_t configuredRuns() {
  std::string value;
  if (CCentralCfg::instance()->getParamValue(kMaxRunsKey, value) != Result::Ok) {
    traceError("CAlmStatistic::Init, statistic_max_num fail, set default %d", kMaxRuns);
    return kMaxRuns;
  }
  int32_t runs = leadingNumber(value);
  if (runs < 1 || runs > kMaxRuns) {
    traceError("CAlmStatistic::Init,  >Max, set default:  %d", runs);
    runs = kMaxRuns;
  }
  traceInfo("CAlmStatistic::InitDatabase, statistic_max_num: %d", runs);
  return runs;
}

void traceRequest(int32_t userId, const StatItem_t& request) {
  traceInfo("Alarm Statistic, UserID: %d", userId);
  traceInfo(
      "CAlmStatistic::Statistic, NEFDN:%d,FDN:%d,NEType:%d,AlarmName:%d,AlarmLevel:%d,AlarmType:%d,"
      "Category:%d,Status:%d,Day:%d,Hour:%d,LinkFDN:%d,LinkType:%d",
      request.NEFDN, request.FDN, request.NEType, request.AlarmName, request.AlarmLevel,
      request.AlarmType, request.Category, request.Status, request.Day, request.Hour,
      request.LinkFDN, request.LinkType);
}

}  // namespace

ACE_Thread_Mutex CAlmStatistic::m_instanceLock;
Singleton<CAlmStatistic> CAlmStatistic::m_Instance{m_instanceLock};

CAlmStatistic::CAlmStatistic() { const FunctionTrace scope("CAlmStatistic::CAlmStatistic"); }

CAlmStatistic::~CAlmStatistic() { const FunctionTrace scope("CAlmStatistic::~CAlmStatistic"); }

CAlmStatistic* CAlmStatistic::Instance() {
  const FunctionTrace scope("CAlmStatistic::Instance");
  return m_Instance.get([](CAlmStatistic& made) { made.Init(); });
}

void CAlmStatistic::Destroy() {
  const FunctionTrace scope("CAlmStatistic::Destroy");
  m_Instance.destroy();
}

void CAlmStatistic::Init() {
  const FunctionTrace scope("CAlmStatistic::Init");
  m_countSpecialAlarms = CZeltSettingOP::instance()->getSpecialAlmFlag();
  const int32_t runs = configuredRuns();
  traceInfo("CAlmStatistic::Init,  lStatisticMaxNum: %d", runs);
  m_runLimiter.release(runs);
  traceInfo("Alarm Statistic, user mo table name is: %s", "tbl_user_mos");
}

int32_t CAlmStatistic::Statistic(int32_t userId, const StatItem_t& request,
                                 const TargetConditionCode& condition, StatItemRec_t& record,
                                 StatItemIds& itemIds, int32_t topN) {
  const FunctionTrace scope("CAlmStatistic::Statistic");
  traceInfo("CAlmStatistic::Statistic: UserID: %d", userId);
  record = {};
  itemIds.clear();

  const ACE_Guard<ACE_Semaphore> unit(m_runLimiter, /*block=*/false);
  if (!unit.locked()) {
    traceInfo("CAlmStatistic::Statistic: > max stat");
    return Result::TooManyStatistics;
  }
  QzFMConditionMutexGuard conditionLock;
  if (const int32_t result = conditionLock.Lock(userId); result != Result::Ok) {
    traceError("CAlmStatistic::Statistic: QzFMConditionMutexGuard.Lock Failed");
    return result;
  }
  return Statistics::Run(request, condition, topN, m_countSpecialAlarms, record, itemIds).execute();
}

int32_t CAlmStatistic::Statistic(int32_t userId, const StatItem_t& request,
                                 const TargetConditionCode& condition, StatRlt_t& texts,
                                 int32_t textForm, int32_t topN) {
  const FunctionTrace scope("CAlmStatistic::Statistic");
  traceRequest(userId, request);
  StatItemRec_t record;
  StatItemIds itemIds;
  int32_t result = Statistic(userId, request, condition, record, itemIds, topN);
  if (result != Result::Ok) {
    traceError("Alarm , Statistic Failed!");
    return result;
  }
  result = Statistics::CreateStringRlt(itemIds, record, texts, textForm);
  if (result != Result::Ok) traceError("Alarm Statistic, CreateStringRlt Failed!");
  return result;
}

}  // namespace Zovoru
