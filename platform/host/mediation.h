// Where the alarms go that a synchronisation has found to be new.
#pragma once

#include <cstdint>

#include "platform/alarm/record.h"
#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API Mediation {
 public:
  virtual ~Mediation() = default;

  // The alarms are stored already. Returns Result::Ok when it has taken them; the default traces
  // them.
  virtual int32_t onNewAlarms(const AlmRecordPtrList& alarms);
};

// Sees an NE's new alarms before mediation does, while Settings::productAlarmProcessing is on.
class ZOVORU_PLATFORM_API ProductAlarmProcess {
 public:
  static constexpr int32_t kDone = 0;

  virtual ~ProductAlarmProcess() = default;

  // May change, remove and add alarms; the store keeps them as they were. Any answer but kDone
  // holds all of the NE's new alarms back from mediation. After an exception they go on.
  virtual int32_t process(AlmRecordList& alarms) = 0;
};

class ZOVORU_PLATFORM_API CFMCallMedImpl {
 public:
  static int32_t sendToMed(const AlmRecordPtrList& alarms);
};

}  // namespace Zovoru
