/*
 * Exercises paged reading of rule sets: queryBegin copies the rules of one type into a slot and
 * returns its number as the handle, getData reads pages from that copy, and queryEnd frees the
 * slot. The slots are shared by all clients, so the tests also cover limits, age, clock changes,
 * failing reads and threads that compete for them. A handle names a slot and not a query, which is
 * why a query that has lost its slot must not write to it.
 */
#include "fm/pre_attribute_buffers.h"

#include <limits>
#include <thread>

#include "fm/admc_config.h"
#include "fm/alarm_list_buffers.h"
#include "fm/northbound_filter_manager.h"
#include "fm/shield_rule_manager.h"
#include "platform/sql/exception.h"
#include "tests/redefine/redefine_test.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;

constexpr int32_t kNoHandle = PreAttributeBufferMgr::kNoHandle;
constexpr int32_t kAll = std::numeric_limits<int32_t>::max();

class PreAttributes : public RedefineTest {
 protected:
  static PreAttributeBufferMgr& buffers() { return *PreAttributeBufferMgr::instance(); }

  static int32_t open(int32_t queryType = 1, int32_t expectedCount = 0) {
    // Neither this nor the count below starts with an expected value, so a call that leaves them
    // unset is noticed.
    int32_t handle = 99;
    int32_t count = expectedCount + 1;
    const int32_t result = buffers().queryBegin(queryType, handle, count);
    // Success and a usable handle must go together, and a failure must give kNoHandle.
    EXPECT_EQ(result, handle == kNoHandle ? Result::Fail : Result::Ok);
    EXPECT_TRUE(result != Result::Ok || count == expectedCount) << count;
    return handle;
  }

  static std::string page(int32_t handle, int32_t start = 0, int32_t count = kAll) {
    // getData has to replace the list; a leftover pair would show up as "stale=" in the text.
    NameValueList pairs{{"stale"}};
    EXPECT_OK(buffers().getData(handle, start, count, pairs));
    std::string text;
    for (const auto& [name, value] : pairs) text.append(name).append("=").append(value);
    return text;
  }

  static void setADMC(const std::list<AlarmInfo_t>& rules) {
    FailedKinds failures;
    EXPECT_OK(
        CADMCConfigMgr::instance()->manageADMCConfig(CADMCConfigMgr::kReplaceSet, rules, failures));
  }
};
ON_BOTH_DATABASES(PreAttributes);

TEST_P(PreAttributes, EachTypeGivesItsOwnRuleSet) {
  ASSERT_OK(add({ruleFor(5)}).result);
  setADMC({{100, 2}});
  QzFMAlarmShieldAttrList shield{{0, {{RuleKey::Level, {"1"}}}}};
  QzFMAlarmShieldAttrList northbound{{0, {{RuleKey::Level, {"2"}}}}};
  uint32_t failed = 0;
  ASSERT_OK(QzFMAlarmShieldManager::instance()->addAlarmShieldAttr(shield, {"a"}, failed));
  ASSERT_OK(CNBAlmFilterMgr::instance()->addNBAlmFiltRules(northbound, {"a"}, failed));

  // Redefinition rules and ADMC rules come as one text per rule, the first in the name of the pair
  // and the second in its value, hence the "=" at the end here and at the start below.
  EXPECT_EQ(page(open(3, 1)), "1;1;7;5;1;0;0;0;1; ; ; ;=");
  EXPECT_EQ(page(open(4, 1)), "=100;2;");
  EXPECT_THAT(page(open(5, 1)), HasSubstr("LEVEL=1"));
  EXPECT_THAT(page(open(6, 1)), HasSubstr("LEVEL=2"));
  // Type 2 is known but has no rules to give. Type 9 also gives an empty copy, but leaves a trace.
  EXPECT_EQ(page(open(2)), "");
  EXPECT_THAT(host.traces.take(), IsEmpty());
  EXPECT_EQ(page(open(9)), "");
  EXPECT_THAT(host.traces.take(), SizeIs(1));
}

TEST_P(PreAttributes, PagesComeFromTheCopyAndStopAtItsEnds) {
  setADMC({{1, 1}, {2, 2}, {3, 3}});
  const int32_t handle = open(4, 3);
  // Empties the stored rules after the copy was made, so the pages below can only come from the
  // copy.
  setADMC({});
  // Age alone does not end a query: a slot over an hour old stays readable until another query
  // takes it.
  host.clock.advance(2h);
  // A start or count beyond the copy is cut at its end, also where their sum would not fit in 32
  // bits (2 + kAll). Negative values give an empty page and no error.
  const std::tuple<int32_t, int32_t, const char*> cases[] = {
      {0, 2, "=1;1;=2;2;"}, {2, kAll, "=3;3;"}, {3, 1, ""},
      {kAll, kAll, ""},     {-1, 2, ""},        {1, -1, ""}};
  for (const auto& [start, count, expected] : cases)
    EXPECT_EQ(page(handle, start, count), expected);

  EXPECT_OK(buffers().queryEnd(handle));
  // Ending a free slot again is no error, whereas a number outside 0 to 19 is.
  EXPECT_OK(buffers().queryEnd(handle));
  NameValueList pairs;
  EXPECT_EQ(buffers().getData(handle, 0, 1, pairs), Result::Fail);
  for (const int32_t outside : {-1, 20}) {
    EXPECT_EQ(buffers().getData(outside, 0, 1, pairs), Result::Fail);
    EXPECT_EQ(buffers().queryEnd(outside), Result::Fail);
  }
}

TEST_P(PreAttributes, ASlotIsTakenAgainOnceEndedOrOverAnHourOld) {
  AlarmListBufferMgr::instance()->setMaxBufferSize(2);
  EXPECT_EQ(open(), 0);
  EXPECT_EQ(open(), 1);
  AlarmListBufferMgr::instance()->setMaxBufferSize(3);
  host.clock.advance(1h);
  // At exactly one hour the slots are not yet old enough to be taken.
  EXPECT_EQ(open(), kNoHandle);
  EXPECT_OK(buffers().queryEnd(0));
  EXPECT_EQ(open(), 0);

  // Slot 1 is now 3601 seconds old and slot 0, just taken again, only one. A limit of 1 keeps slot
  // 1 out of reach; a limit of 2 gives it out.
  host.clock.advance(1s);
  AlarmListBufferMgr::instance()->setMaxBufferSize(1);
  EXPECT_EQ(open(), kNoHandle);
  AlarmListBufferMgr::instance()->setMaxBufferSize(2);
  EXPECT_EQ(open(), 1);
}

TEST_P(PreAttributes, SlotsTakenWhileTheClockRanAheadAreFreeOnceItIsSetRight) {
  setADMC({{100, 2}});
  const auto tenYears = std::chrono::days(3652);
  host.clock.advance(tenYears);
  for (int32_t slot = 0; slot < 20; ++slot) EXPECT_EQ(open(), slot);
  EXPECT_EQ(open(), kNoHandle);
  // The slots now carry start times ten years ahead, so their age is negative and a plain test for
  // over an hour would keep them taken for years.
  host.clock.advance(-tenYears);
  host.clock.advance(3601s);
  for (int32_t slot = 0; slot < 20; ++slot) EXPECT_EQ(open(4, 1), slot);
  EXPECT_EQ(page(7), "=100;2;");
}

TEST_P(PreAttributes, RulesThatCannotBeReadGiveNoHandleAndCostNoSlot) {
  const DatabaseOutage outage;
  for (const int32_t queryType : {3, 4, 5, 6}) EXPECT_EQ(open(queryType), kNoHandle) << queryType;
  // A query of type 1 reads no rules, so it works during the outage. It gets slot 0, which shows
  // that the failed queries gave theirs back.
  EXPECT_EQ(open(), 0);
}

TEST_P(PreAttributes, AQueryThatLosesItsSlotLeavesTheNewHolderAlone) {
  setADMC({{100, 2}});
  for (const bool readFails : {false, true}) {
    // Runs between the moment the query takes slot 0 and the moment it reads its rules: the slot
    // is ended and given to a new, empty query.
    const BeforeStatement meanwhile("tbl_admc_config", 1, [&] {
      EXPECT_OK(buffers().queryEnd(0));
      EXPECT_EQ(open(), 0);
      // Takes the failure path as well, where clearing up must not free the slot that now belongs
      // to the other query.
      if (readFails) throw SAException("no rules");
    });
    EXPECT_EQ(open(4), kNoHandle);
    // Neither the late copy nor the clearing up may reach the new holder, whose page can still be
    // read and is empty.
    EXPECT_EQ(page(0), "");
    EXPECT_OK(buffers().queryEnd(0));
  }
}

TEST_P(PreAttributes, RacingClientsEachReadTheirOwnCopy) {
  setADMC({{100, 2}});
  // The threads are joined when this vector is destroyed. Eight clients with one handle each stay
  // below the 20 slots, so none should be refused.
  std::vector<std::jthread> clients;
  for (int32_t client = 0; client < 8; ++client) {
    clients.emplace_back([wantsADMC = client % 2 == 0] {
      for (int round = 0; round < 20; ++round) {
        const int32_t handle = wantsADMC ? open(4, 1) : open(3);
        EXPECT_EQ(page(handle), wantsADMC ? "=100;2;" : "");
        EXPECT_OK(buffers().queryEnd(handle));
      }
    });
  }
}

}  // namespace
}  // namespace Zovoru::test
