// The managers' first use, with its first, second, ... statement failing. A manager that has not
// seen all of its items must not write over them.
#include "fm/auto_acknowledge.h"
#include "fm/name_groups.h"
#include "fm/ne_synchronisation_attributes.h"
#include "fm/northbound_filter_manager.h"
#include "fm/object_groups.h"
#include "fm/shield_rule_manager.h"
#include "tests/system/fixture.h"

namespace Zovoru::test {
namespace {

class FailedLoads : public SystemTest, public testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override { startWithStock(GetParam()); }

  // Says whether loading got as far as that statement.
  bool loadFailingAt(int nth) {
    restart();
    const FailingStatement failing(nth);
    QzFMAlarmShieldManager::instance();
    CNBAlmFilterMgr::instance();
    QzFMAutoAckAlarm::instance();
    CNameGroupConfigMgr::instance();
    CObjGroupConfigMgr::instance();
    CNEAutoSynAttrMgr::instance();
    return failing.happened();
  }

  static void expectOkExactlyWhenStored(const std::string& name) {
    const size_t items = stored().size();
    const int32_t result = changesNamed(name).front().run();
    EXPECT_EQ(result == Result::Ok, stored().size() > items) << name << " gave " << result;
  }
};
ON_BOTH_DATABASES(FailedLoads);

TEST_P(FailedLoads, LetNoLaterAdditionHarmWhatIsStored) {
  const Picture stock = stored();
  for (int nth = 1; !HasFailure() && loadFailingAt(nth); ++nth) {
    SCOPED_TRACE("statement " + std::to_string(nth));
    for (const char* name :
         {"ShieldAdd", "NorthboundAdd", "AutoAckAdd", "NameGroupAdd", "ObjectGroupAdd"}) {
      expectOkExactlyWhenStored(name);
    }
    restart();
    reported();
    Picture kept = stored();
    std::erase_if(kept, [&](const auto& item) { return !stock.contains(item.first); });
    EXPECT_THAT(differences(kept, stock), IsEmpty());
    backToStock();
  }
}

}  // namespace
}  // namespace Zovoru::test
