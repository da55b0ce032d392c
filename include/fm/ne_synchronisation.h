// Brings the current alarms into line with what the NEs report as active: for one NE, a list, a
// client's check, the timed run and the run at service start. Alarms that a shield rule hides count
// as not reported. The new ones go to mediation once they are stored.
//
// Safe from any thread, and runs may overlap. A failed NE never ends a run, but a stop does.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "fm/export.h"
#include "platform/base/batch_result.h"
#include "platform/base/singleton.h"
#include "platform/base/text.h"
#include "platform/host/client.h"
#include "platform/host/timed_task.h"
#include "platform/store/current_alarms.h"

namespace Zovoru {

// NEs are filed by OID, or by FDN when the inventory has no OID for them, in the stored form of the
// name (see toStoredName), which the listings show. The operations take names in either form.
using FailedNEs = FailureMap<std::string>;

inline void addFdnToErrMap(FailedNEs& failures, const std::string& ne, int32_t code) {
  failures[code].push_back(ne);
}

// The codes of the notify messages. A scheduled run of the task counts as a timed one.
namespace SynNotify {
inline constexpr int32_t TimedBegins = 67;
inline constexpr int32_t TimedEnds = 68;
inline constexpr int32_t StartUpBegins = 71;
inline constexpr int32_t StartUpEnds = 72;
}  // namespace SynNotify

namespace SynRun {
struct Access;
}  // namespace SynRun

class ZOVORU_FM_API QzFMAlmSynOperatorWrapper {
 public:
  static constexpr int32_t kNoTask = -1;
  // The type of start-up synchronisation that waits three seconds first.
  static constexpr int32_t kDelayedStart = 1;

  static QzFMAlmSynOperatorWrapper* Instance();
  static void Destroy();

  QzFMAlmSynOperatorWrapper& operator=(const QzFMAlmSynOperatorWrapper& other) {
    SystemSynFlag = other.SystemSynFlag.load();
    return *this;
  }

  // Kept for the host. No synchronisation looks at it.
  bool getSystemSynFlag() const;
  int32_t setSystemSynFlag(bool flag);

  // An NE that is known to be gone loses its current alarms and gives Fail. Ok also when the device
  // extension answers that it will synchronise later. An OID that holds U+FFFF and also reads as
  // the stored form of another is the inventory's own, unless the inventory knows no such NE.
  [[nodiscard]] int32_t OnlyOneNeSyn(const ITOpInfo& caller, const std::string& oid,
                                     int32_t mode) const;

  // Ok, Partial, or Fail when every NE failed or the service's stop cut the list short. With a task
  // id, keeps `progress` up to date and hands it to the synchronisation task after each NE.
  [[nodiscard]] int32_t SynNEList(const StringList& fdns, FailedNEs& failures, int32_t taskId,
                                  ProductTaskInfo* progress, int32_t mode) const;

  // In the client's name, and not paced. `failures` must be empty. The NEs that a stop of the
  // service leaves unchecked are filed under Fail.
  [[nodiscard]] int32_t CheckNeAlm(const ClientOPInfo_t& client, const StringList& oids,
                                   FailedNEs& failures) const;

  // An entry is due once its cycle in days, less this leeway, has passed since the start of its
  // last timed run (by the age of a stamp in platform/base/clock.h). The host's timer fires at one
  // time of day, which comes an hour early on the day that the clocks go forward; neither that nor
  // a timer that fires a moment early, or a run that started late, costs an entry its day.
  static constexpr int32_t kCycleLeewaySeconds = 90 * 60;

  // The whole network when it is due, otherwise the NEs that are. Writes an audit record. A run of
  // single NEs files those that a stop of the service leaves out under Fail, and they stay due, as
  // does an NE, or the network, that a stop may have kept from its synchronisation.
  // This and SystemStartSyn give Fail if the attributes could not all be loaded.
  [[nodiscard]] int32_t TimeAutoSyn() const;

  // Puts SystemStartSyn on the work queue, and returns at once.
  [[nodiscard]] int32_t SystemSyn(int32_t type) const;
  // The queue's callback. It frees the int32_t that the parameter points to.
  static int32_t do_SystemStartSyn(void* type);
  // Files the NEs that a stop of the service leaves out under Fail, as the timed run does.
  [[nodiscard]] int32_t SystemStartSyn() const;

  // The number of failed NEs, ":" and the names of the first five.
  void getMoNameFromErrMap(const FailedNEs& failures, std::string& text) const;

 private:
  friend class Singleton<QzFMAlmSynOperatorWrapper>;
  friend struct SynRun::Access;
  QzFMAlmSynOperatorWrapper();

  // OnlyOneNeSyn. The runs name each NE in its stored form, as the attributes and the inventory's
  // lists hold it, and a host in either form.
  [[nodiscard]] int32_t synchroniseNE(const ITOpInfo& caller, const std::string& oid, int32_t mode,
                                      bool storedForm) const;

  void filterByShieldRule(ReportedAlarms& alarms) const;
  [[nodiscard]] int32_t SynAlmLog(const std::string& oid, const ReportedAlarms& alarms) const;
  // Leaves in the list what has yet to go to mediation.
  void productProcessSynAlarm(AlmRecordPtrList& newAlarms) const;

  static ACE_Thread_Mutex m_instMutex;
  static Singleton<QzFMAlmSynOperatorWrapper> m_Instance;

  std::atomic<bool> SystemSynFlag = true;
};

}  // namespace Zovoru
