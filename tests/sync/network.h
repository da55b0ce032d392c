// The fixture that synchronises with simulated NEs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fm/ne_synchronisation.h"
#include "fm/ne_synchronisation_attributes.h"
#include "platform/base/internal/serving.h"
#include "platform/base/service_flag.h"
#include "tests/support/devices.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"

namespace Zovoru::test {

inline constexpr int32_t kBusy = DeviceAnswer::AlreadySynchronising;
inline constexpr int32_t kBroken = 3;

// The NEs .1 to .4, all served by the product extension and without alarms.
class NetworkTest : public DatabaseTest {
 protected:
  void SetUp() override;

  static const QzFMAlmSynOperatorWrapper& synchroniser() {
    return *QzFMAlmSynOperatorWrapper::Instance();
  }
  static int32_t synchronise(const std::string& oid);

  // Each as its NE's OID, "|" and its alarm id.
  static std::vector<std::string> activeAlarms();

  // The service begins to stop while that NE is answering.
  void stopAt(const std::string& fdn) const;
  // The service begins to stop while the inventory maps that name.
  void stopWhileMapping(const std::string& name);

  // The values of rows of the attribute table. They count from the manager's next creation.
  static void storeAttributes(const std::string& rows);
  static int32_t lastSynTime(const std::string& oid);

  const std::shared_ptr<Devices> devices = std::make_shared<Devices>();
};

}  // namespace Zovoru::test
