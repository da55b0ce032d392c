// Counts the current alarms, history alarms and events of a condition in the database, grouped by
// one to four items. A condition without log types means events and history alarms. Days and hours
// are those of the server's clock.
//
// Safe from any thread. At most two statistics run at a time, or one when the configuration centre
// says so, and a further one is refused with TooManyStatistics. Those of one user take turns.
#pragma once

#include <ace/Semaphore.h>

#include <cstdint>

#include "fm/export.h"
#include "fm/statistic_types.h"
#include "platform/alarm/condition.h"
#include "platform/base/singleton.h"

namespace Zovoru {

class ZOVORU_FM_API CAlmStatistic {
 public:
  // The first call reads the limit of runs and whether special alarms count.
  static CAlmStatistic* Instance();
  static void Destroy();

  // Replaces the record and the item ids. A `topN` above 0 keeps only that many values of the first
  // item: those with the most records.
  [[nodiscard]] int32_t Statistic(int32_t userId, const StatItem_t& request,
                                  const TargetConditionCode& condition, StatItemRec_t& record,
                                  StatItemIds& itemIds, int32_t topN);

  // Appends to the texts, in a StatTextForm.
  [[nodiscard]] int32_t Statistic(int32_t userId, const StatItem_t& request,
                                  const TargetConditionCode& condition, StatRlt_t& texts,
                                  int32_t textForm, int32_t topN);

 private:
  friend class Singleton<CAlmStatistic>;
  CAlmStatistic();
  ~CAlmStatistic();

  void Init();

  static ACE_Thread_Mutex m_instanceLock;
  static Singleton<CAlmStatistic> m_Instance;

  ACE_Semaphore m_runLimiter{0};      // One unit for each statistic that may still start.
  bool m_countSpecialAlarms = false;  // Set by Init alone.
};

}  // namespace Zovoru
