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

class ZOVORU_PLATFORM_API CFMCallMedImpl {
 public:
  static int32_t sendToMed(const AlmRecordPtrList& alarms);
};

}  // namespace Zovoru
