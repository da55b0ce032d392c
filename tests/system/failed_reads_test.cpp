// The reads and the calls that change no table, with each of their allocations failing in turn, and
// from each on: they answer with a code and let nothing out, and once memory suffices they answer
// as before.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "fm/admc_config.h"
#include "fm/alarm_knowledge.h"
#include "fm/auto_acknowledge.h"
#include "fm/name_groups.h"
#include "fm/redefine_rules.h"
#include "platform/alarm/interface_types.hh"
#include "src/fm/fm_autoconfirm/condition_text.h"
#include "tests/support/allocations.h"
#include "tests/support/host.h"
#include "tests/system/fixture.h"

namespace Zovoru::test {
namespace {

struct Read {
  std::string name;
  std::function<int32_t()> run;
};

inline void PrintTo(const Read& read, std::ostream* out) { *out << read.name; }

std::vector<Read> reads() {
  return {
      {"KnowledgeQuery",
       [] {
         CAlmKnowlgLog::Entries entries;
         return CAlmKnowlgLog::instance()->Query({{-1, -1}}, entries);
       }},
      {"NameGroups",
       [] {
         std::map<int32_t, AlarmNameGroupAttr_t> groups;
         return CNameGroupConfigMgr::instance()->getAllAlarmNameGroups(groups);
       }},
      {"AutoAckRules",
       [] {
         AutoAckAttrSeq rules;
         StringList owners;
         int32_t delay = 0;
         std::string startTime;
         return QzFMAutoAckAlarm::instance()->getAckCond(AutoAckMode::CustomRules, rules, owners,
                                                         delay, startTime);
       }},
      {"AutoAckTask", [] { return QzFMAutoAckAlarm::instance()->restartAutoConfirmTask("01:00"); }},
      {"AutoAckFromMemory",
       [rules =
            AutoAckAttrList{
                {.Active = 1, .RuleId = 90, .AckCond = parseString2AckCond("LEVEL|1")}}] {
         return QzFMAutoAckAlarm::instance()->setAckCond4Lumo(rules, 0);
       }},
      {"RedefineRules",
       [] {
         RedefineAttrList rules;
         StringList owners;
         return CAlarmRedefineMgr::instance()->getAlarmRedefineAttrs(kAlice, rules, owners);
       }},
      {"ADMCRules",
       [] {
         NameValueList pairs;
         return CADMCConfigMgr::instance()->getADMCAttrs(pairs);
       }},
  };
}

class FailedReads : public SystemTest,
                    public testing::WithParamInterface<std::tuple<Read, Backend>> {
 protected:
  void SetUp() override { startWithStock(std::get<Backend>(GetParam())); }

  const Read& read = std::get<Read>(GetParam());
};

INSTANTIATE_TEST_SUITE_P(, FailedReads,
                         testing::Combine(testing::ValuesIn(reads()),
                                          testing::Values(Backend::SQLite, Backend::PostgreSQL)),
                         [](const auto& test) {
                           return std::get<Read>(test.param).name + "_" +
                                  testing::PrintToString(std::get<Backend>(test.param));
                         });

TEST_P(FailedReads, LetNothingOut) {
  backToStock();
  const int32_t clean = read.run();
  int64_t allocations = 0;
  {
    const AllocationCount counting;
    ASSERT_EQ(read.run(), clean);
    allocations = FailingAllocation::seen();
  }
  for (int64_t nth = 1; nth <= allocations && !HasFailure(); ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
    {
      const FailingAllocation failing(nth);
      EXPECT_NO_THROW(std::ignore = read.run());
    }
    {
      const AllocationLimit limit(nth);
      EXPECT_NO_THROW(std::ignore = read.run());
    }
    EXPECT_EQ(read.run(), clean) << "once memory suffices";
  }
}

}  // namespace
}  // namespace Zovoru::test
