// The stores' side of a comment.
#include "platform/store/alarm_log.h"
#include "platform/store/current_alarms.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"

namespace Zovoru::test {
namespace {

AlarmAttribute_t commentOn(CsnList csns, const std::string& text) {
  return {std::move(csns), {{AlarmAttribute::ShortComment, text}}};
}

// CSN 1 is a current alarm and 2 a history alarm.
class AttributeWrites : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    raiseAlarms({alarmOn(".1"), finished(alarmOn(".1"))});
  }

  static CurAlmMgr& store() { return *CurAlmMgr::instance(); }

  int32_t changeInMemory(const AlarmAttribute_t& request, bool allOrNothing = false) {
    return store().setAlarmAttrByLogId(request, notHeld, change, allOrNothing, /*queue=*/false);
  }

  std::string heldComment() {
    AlmRecordList alarms;
    EXPECT_OK(store().getAlarmByIndex({1}, alarms, failures));
    return alarms.empty() ? "not held" : alarms.front().Comment.Text;
  }

  CsnList notHeld;
  ChangeOp change;
  FailedIds failures;
};
ON_BOTH_DATABASES(AttributeWrites);

TEST_P(AttributeWrites, TakeOnlyKnownAttributesAndExpressions) {
  const NameValueList refused[] = {
      {},
      {{"shortComment", "x"}, {"AlmLevel", "2"}},
      {{"shortComment = 'x', AlmLevel", "2"}},
      {{"CommentUtc", " para8 | 1 "}},
      {{"CommentOperator", "1, AlmLevel = 2"}},
      {{"para8", " para8 | 2 "}},
      {{"para8", " para8 | 1 , AlmLevel = 2"}},
  };
  const StatementCount statements;
  for (const NameValueList& attributes : refused) {
    EXPECT_EQ(changeInMemory({{1}, attributes}), Result::InvalidInput);
    EXPECT_EQ(store().modAlmAttr({{1}, attributes}), Result::InvalidInput);
    EXPECT_EQ(CAlarmLogMgr::instance()->setAlarmAttribute({{2}, attributes}, failures),
              Result::InvalidInput);
  }
  EXPECT_EQ(statements.seen(), 0);
  EXPECT_EQ(heldComment(), "");
}

TEST_P(AttributeWrites, TakeMemoryBackToTheTableWhenTheWriteFails) {
  ASSERT_OK(changeInMemory(commentOn({1}, "stored")));
  ASSERT_OK(changeInMemory(commentOn({1}, "lost")));
  EXPECT_EQ(heldComment(), "lost");
  EXPECT_EQ(store().getDoingModBufSize(), 1);
  ASSERT_OK(store().modAlmAttr(commentOn({1}, "stored")));
  ASSERT_OK(changeInMemory(commentOn({1}, "lost")));
  const FailingStatement commit("commit");
  EXPECT_EQ(store().modAlmAttr(commentOn({1}, "lost")), Result::Fail);
  EXPECT_EQ(heldComment(), "stored");
  EXPECT_EQ(store().getDoingModBufSize(), 0);
}

// Both steps, the second queued, with one allocation failing: memory ends as the table is, and the
// comment is in both when both steps gave Ok, and in neither otherwise.
TEST_P(AttributeWrites, KeepMemoryAndTheTableAlikeWhenMemoryRunsOut) {
  const auto bothSteps = [&](const std::string& text, int64_t nth) {
    const FailingAllocation failing(nth);
    change = {.Wanted = true};
    const AlarmAttribute_t request = commentOn({1}, text);
    int32_t result = store().setAlarmAttrByLogId(request, notHeld, change, true, /*queue=*/true);
    if (result == Result::Ok) result = store().storeIntoDB(StoreMode::PendingChanges);
    return std::pair(result, FailingAllocation::seen());
  };
  // Longer than a string keeps in place, so that copying it after the write would allocate.
  const auto textOf = [](int64_t round) {
    return "a comment that needs memory of its own, round " + std::to_string(round);
  };
  const int64_t allocations = bothSteps(textOf(0), 0).second;
  std::string stored = textOf(0);
  for (int64_t nth = 1; nth <= allocations + 1 && !HasFailure(); ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
    const std::string text = textOf(nth);
    const int32_t result = bothSteps(text, nth).first;
    if (result == Result::Ok) stored = text;
    if (nth > allocations) {
      EXPECT_OK(result);
    }
    EXPECT_EQ(heldComment(), stored);
    EXPECT_THAT(sql("select shortComment from tbl_cur_alm"), ElementsAre(stored));
    EXPECT_EQ(store().getDoingModBufSize(), 0);
  }
  restart();
  EXPECT_EQ(heldComment(), stored);
}

// As when a backup has been restored beneath the running service.
TEST_P(AttributeWrites, ChangeNothingWhenTheRowOfAHeldAlarmHasGone) {
  raiseAlarms({alarmOn(".1")});
  sql("delete from tbl_cur_alm where LogId = 1");
  ASSERT_OK(changeInMemory(commentOn({1, 3}, "x")));
  EXPECT_EQ(store().modAlmAttr(commentOn({1, 3}, "x")), Result::RecordNotHeld);
  EXPECT_EQ(heldComment(), "not held");
  EXPECT_THAT(sql("select LogId, shortComment from tbl_cur_alm"), ElementsAre("3|"));
  EXPECT_EQ(store().getDoingModBufSize(), 0);
}

TEST_P(AttributeWrites, FollowAnAlarmThatIsArchivedBetweenTheTwoSteps) {
  ASSERT_OK(changeInMemory(commentOn({1}, "x")));
  finishAlarms({1});
  ASSERT_OK(store().modAlmAttr(commentOn({1}, "x")));
  EXPECT_THAT(sql("select shortComment from tbl_alm_log order by LogId"), ElementsAre("x", ""));
  EXPECT_EQ(store().getDoingModBufSize(), 0);
}

TEST_P(AttributeWrites, ReportWhatIsNotHeldAndWhatChanged) {
  change.Wanted = true;
  EXPECT_EQ(changeInMemory(commentOn({1, 2}, "x"), /*allOrNothing=*/true), Result::RecordNotHeld);
  EXPECT_THAT(notHeld, ElementsAre(2));
  ASSERT_OK(changeInMemory(commentOn({1, 2}, "y")));
  ASSERT_THAT(change.Before, SizeIs(1));
  ASSERT_THAT(change.After, SizeIs(1));
  EXPECT_EQ(change.Before.front()->Comment.Text, "");
  EXPECT_EQ(change.After.front()->Comment.Text, "y");
}

}  // namespace
}  // namespace Zovoru::test
