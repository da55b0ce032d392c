/*
 * Changes the ADMC rule set by replacing it or adding to it, and checks the result, the stored
 * rules and the events sent to listeners. A change that succeeds sends one event and survives a
 * restart; one that fails leaves both the rules and the event list as they were.
 */
#include "fm/admc_config.h"

#include "tests/support/fixtures.h"

namespace Zovoru::test {
namespace {

using Kinds = std::list<AlarmInfo_t>;

constexpr int32_t kReplace = CADMCConfigMgr::kReplaceSet;
constexpr int32_t kAdd = CADMCConfigMgr::kAddRule;

class ADMCSet : public DatabaseTest {
 protected:
  int32_t change(int32_t operation, const Kinds& rules) {
    // Cleared on each call, so that a test sees only the failures of its latest change.
    failures.clear();
    return CADMCConfigMgr::instance()->manageADMCConfig(operation, rules, failures);
  }

  static Kinds stored() {
    Kinds rules;
    EXPECT_OK(CADMCConfigMgr::instance()->getADMCRules(rules));
    return rules;
  }

  FailedKinds failures;
};
ON_BOTH_DATABASES(ADMCSet);

TEST_P(ADMCSet, IsReplacedAndAddedToAndAnnounced) {
  // A repeated rule within one replacing set is accepted, unlike adding a rule that is already
  // stored.
  ASSERT_OK(change(kReplace, {{100, 1}, {100, 2}, {100, 1}}));
  host.events.nameValues.take();
  // A listener that refuses the event must not turn a stored change into a failure.
  host.events.answer = Result::Fail;
  setTraceLevel(TraceLevel::Info);
  EXPECT_OK(change(kReplace, {{100, 3}, {100, 2}, {100, 4}}));
  // From {1, 2} to {3, 2, 4}: 3 and 4 are added, 1 is deleted and 2 stays.
  EXPECT_THAT(host.traces.take(), Contains(HasSubstr("2 add, 1 delete")));
  EXPECT_OK(change(kAdd, {{-1, 2}}));

  const std::vector<NameValueEvent> events = host.events.nameValues.take();
  ASSERT_THAT(events, SizeIs(2));
  EXPECT_EQ(events[0].Kind, 30);
  // The event carries the whole set in the order given, including the unchanged rule 2, and not
  // just the differences.
  EXPECT_EQ(events[0].Values, (NameValueList{{"", "100;3;"}, {"", "100;2;"}, {"", "100;4;"}}));
  EXPECT_EQ(events[1].Kind, 31);
  EXPECT_EQ(events[1].Values, (NameValueList{{"", "-1;2;"}}));

  restart();
  EXPECT_EQ(stored(), (Kinds{{-1, 2}, {100, 2}, {100, 3}, {100, 4}}));
  EXPECT_OK(change(kReplace, {}));
  EXPECT_THAT(stored(), IsEmpty());
  EXPECT_THAT(host.events.nameValues.take(), SizeIs(1));
}

TEST_P(ADMCSet, StaysAsItWasAndSilentAfterAFailure) {
  const Kinds before{{100, 1}};
  ASSERT_OK(change(kReplace, before));
  host.events.nameValues.take();

  EXPECT_EQ(change(kAdd, before), Result::DuplicateRule);
  EXPECT_EQ(failures, (FailedKinds{{Result::DuplicateRule, before}}));
  EXPECT_EQ(change(kAdd, {}), Result::InvalidInput);
  EXPECT_EQ(change(112, {{100, 2}}), Result::Fail);
  {
    // When the second insert fails, the old rule is already deleted and one new rule written, so
    // the whole replacement must be rolled back.
    const FailingStatement second("insert into tbl_admc_config", 2);
    EXPECT_EQ(change(kReplace, {{100, 2}, {100, 3}}), Result::InsertFailed);
    // Both rules are reported, also the one whose own insert had worked, since neither is stored.
    EXPECT_THAT(failures, ElementsAre(Pair(Result::InsertFailed, SizeIs(2))));
  }
  {
    const DatabaseOutage outage;
    Kinds rules;
    EXPECT_EQ(change(kReplace, {}), Result::Fail);
    EXPECT_EQ(CADMCConfigMgr::instance()->getADMCRules(rules), Result::Fail);
  }
  EXPECT_EQ(stored(), before);
  EXPECT_THAT(host.events.nameValues.take(), IsEmpty());
}

}  // namespace
}  // namespace Zovoru::test
