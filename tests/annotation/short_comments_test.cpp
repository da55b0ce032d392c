#include "fm/short_comments.h"

#include <thread>

#include "fm/query_process.h"
#include "fm/query_task.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"

namespace Zovoru::test {
namespace {

constexpr int32_t kAlarms = RecordType::Alarm;
constexpr int32_t kEvents = RecordType::Event;
constexpr int32_t kUnknown = 99;
constexpr int32_t kOtherFlags = 6;
const AlarmComment kNone{.Flag = kOtherFlags};

AlarmComment by(const ClientOPInfo_t& client, const std::string& text) {
  return {text, client.UserID, TestClock::kStart, kOtherFlags | 1};
}

AlmRecord_t recordOn(const std::string& ne) {
  AlmRecord_t record = alarmOn(ne);
  record.FDN = ne + ".5";
  record.Comment = kNone;
  return record;
}

// CSNs 1 and 2 are current alarms, 3 is a history alarm, and 4 and 5 are events. The odd ones are
// on NE .1 and the even ones on NE .2.
class ShortComments : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    ASSERT_OK(AlmQueryProcess::instance()->initialize());
    raiseAlarms({recordOn(".1"), recordOn(".2"), finished(recordOn(".1"))});
    raiseEvents({recordOn(".2"), recordOn(".1")});
  }

  void restart() {
    DatabaseTest::restart();
    ASSERT_OK(AlmQueryProcess::instance()->initialize());
  }

  int32_t comment(const ClientOPInfo_t& client, const CsnList& csns, const std::string& text,
                  int32_t category = kAlarms) {
    failures.clear();
    return manager.batchOpAlarmComment(client, csns, text, category, failures);
  }

  static AlmRecord_t record(int32_t csn) {
    AlmRecordList records;
    EXPECT_OK(g_AlarmQueryTask->getAlmsByCsnsNB({csn}, records));
    return records.empty() ? AlmRecord_t{} : records.front();
  }

  static std::vector<AlarmComment> comments() {
    std::vector<AlarmComment> all;
    for (const int32_t csn : csnRange(1, 5)) all.push_back(record(csn).Comment);
    return all;
  }

  // The comments as they are held, which a restart must not change.
  std::vector<AlarmComment> stored() {
    const auto held = comments();
    restart();
    EXPECT_EQ(comments(), held);
    return held;
  }

  void expectSettingAndClearingToWork() {
    const AlarmComment set = by(kRoot, "x', para8 = 0 --");
    ASSERT_OK(comment(kRoot, {1}, "first"));
    ASSERT_OK(comment(kRoot, {3, 1, kUnknown, 1}, set.Text));
    ASSERT_OK(comment(kRoot, {4}, set.Text, kEvents));
    EXPECT_THAT(stored(), ElementsAre(set, kNone, set, set, kNone));
    ASSERT_OK(comment(kRoot, {1, 2, 3}, ""));
    ASSERT_OK(comment(kRoot, {4, 5}, "", kEvents));
    EXPECT_THAT(stored(), testing::Each(kNone));
  }

  const CAlmShortCommentMgr manager{};
  FailedIds failures;
  int32_t kind = 0;
};
ON_BOTH_DATABASES(ShortComments);

TEST_P(ShortComments, AreSetAndClearedInEveryStore) { expectSettingAndClearingToWork(); }

class OracleFormComments : public ShortComments {};
ON_ONE_DATABASE(OracleFormComments, Backend::PostgreSQL);

TEST_P(OracleFormComments, AreSetAndClearedInEveryStore) {
  sql("create function bitand(a bigint, b bigint) returns bigint language sql as 'select a & b'");
  changeSettings([](Settings& changed) { changed.oracleSqlForms = true; });
  const StatementCount oracleForms("bitand");
  expectSettingAndClearingToWork();
  EXPECT_EQ(oracleForms.seen(), 7);
}

TEST_P(ShortComments, AreReadWithTheirAuthorAndTime) {
  ASSERT_OK(comment(kRoot, {3}, "alarm"));
  ASSERT_OK(manager.setAlarmEventComment(kBob.UserID, record(4), "event", kind));
  using Read = std::tuple<int32_t, std::string, std::string, int32_t>;
  const auto read = [&](int32_t csn, int32_t category) {
    Read all{0, "stale", "stale", 1};
    auto& [result, text, author, utc] = all;
    result = manager.getAlarmComment(csn, text, author, utc, category);
    return all;
  };
  EXPECT_EQ(read(3, kAlarms), Read(Result::Ok, "alarm", "root", TestClock::kStart));
  EXPECT_EQ(read(4, kEvents), Read(Result::Ok, "event", "bob", TestClock::kStart));
  EXPECT_EQ(read(kUnknown, kAlarms), Read(Result::Ok, "", "", 0));
  EXPECT_EQ(read(3, 2), Read(Result::Fail, "", "", 0));
  {
    const DatabaseOutage outage;
    EXPECT_EQ(read(3, kAlarms), Read(Result::NoConnection, "", "", 0));
    EXPECT_EQ(read(4, kEvents), Read(Result::NoConnection, "", "", 0));
  }

  DatabaseTest::restart();  // Without a query task.
  EXPECT_EQ(read(3, kAlarms), Read(Result::Fail, "", "", 0));
  EXPECT_EQ(comment(kRoot, {3}, "x"), Result::Fail);
  EXPECT_EQ(comment(kAlice, {4}, "x", kEvents), Result::Fail);
}

TEST_P(ShortComments, NeedTheRightToTheNE) {
  host.rights.grantedNEs = {{kAlice.UserID, ".1"}, {kBob.UserID, ".1"}};
  host.rights.objectRightsByUser[kAlice.UserID] = ObjectRights::PerNE;
  EXPECT_EQ(comment(kBob, {1, 2, 3}, "bob"), Result::NoRight);
  EXPECT_THAT(failures, ElementsAre(Pair(Result::NoRight, CsnList{1, 3, 2})));
  EXPECT_EQ(comment(kAlice, {4}, "alice", kEvents), Result::NoRight);
  EXPECT_EQ(comment(kAlice, {kUnknown}, "alice"), Result::Fail);
  EXPECT_THAT(failures, IsEmpty());
  EXPECT_THAT(comments(), testing::Each(kNone));

  EXPECT_EQ(comment(kAlice, {1, 2}, "alice"), Result::Partial);
  EXPECT_THAT(failures, ElementsAre(Pair(Result::NoRight, CsnList{2})));
  EXPECT_EQ(comment(kAlice, {3, kUnknown}, "alice"), Result::Partial);
  EXPECT_THAT(failures, IsEmpty());
  EXPECT_EQ(comment(kAlice, {3, 3}, "alice"), Result::Partial);
  EXPECT_OK(comment(kAlice, {5}, "alice", kEvents));
  const AlarmComment set = by(kAlice, "alice");
  EXPECT_THAT(comments(), ElementsAre(set, kNone, set, kNone, set));
}

TEST_P(ShortComments, NeedOneOfTwoOperationRightsOnTheObjectUnderMOAudit) {
  host.rights.moAudit = true;
  EXPECT_EQ(comment(kRoot, {1, 2}, "x"), Result::NoRight);
  for (const char* operation : {"Add_Alm_Comment", "Update_Alm_Comment"}) {
    host.rights.grantedOperations = {{".1.5", operation}, {".2", operation}};
    EXPECT_EQ(comment(kRoot, {1, 2}, operation), Result::Partial);
    EXPECT_THAT(failures, ElementsAre(Pair(Result::NoRight, CsnList{2})));
    EXPECT_THAT(comments(), ElementsAre(by(kRoot, operation), kNone, kNone, kNone, kNone));
    EXPECT_TRUE(manager.hasMoRight(".1.5", ".1", kRoot.Token));
    EXPECT_FALSE(manager.hasMoRight(".2.5", ".2", kRoot.Token));
  }
}

TEST_P(ShortComments, AreRefusedWhenTheRightsServiceThrows) {
  struct BrokenRights : TestRights {
    bool isMOAuditOn() const override { throw std::runtime_error("down"); }
  };
  HostServices services = host.services();
  services.rights = std::make_shared<BrokenRights>();
  installHostServices(services);
  EXPECT_EQ(comment(kRoot, {1}, "x"), Result::NoRight);
}

TEST_P(ShortComments, OnEventsAloneGoToPostProcessingAsTheyWereAndAsChanged) {
  AlmRecord_t before = record(4);
  before.AlarmEventFlag = 2;
  AlmRecord_t after = before;
  after.Comment = {.Text = "x", .Flag = kOtherFlags | 1};
  const auto messages = ElementsAre(Pair(11, ElementsAre(before)), Pair(5, ElementsAre(after)));

  ASSERT_OK(comment(kRoot, {1, 3}, "x"));
  ASSERT_OK(manager.setAlarmEventComment(kRoot.UserID, record(2), "x", kind));
  EXPECT_EQ(comment(kRoot, {kUnknown, 4}, "x", kEvents), Result::Partial);
  EXPECT_THAT(failures, ElementsAre(Pair(Result::RecordNotHeld, CsnList{kUnknown})));
  EXPECT_THAT(host.events.postProcessing.take(), messages);
  ASSERT_OK(manager.setAlarmEventComment(kRoot.UserID, before, "x", kind));
  EXPECT_THAT(host.events.postProcessing.take(), messages);
}

TEST_P(ShortComments, FileExactlyTheAlarmsThatAFailedStatementLeftUnchanged) {
  host.rights.objectRightsByUser[kAlice.UserID] = ObjectRights::PerNE;
  host.rights.grantedNEs = {{kAlice.UserID, ".1"}, {kAlice.UserID, ".2"}};
  for (const ClientOPInfo_t& client : {kRoot, kAlice}) {
    for (int nth = 1;; ++nth) {
      const std::string text = client.UserName + LongToString(nth);
      {
        const FailingStatement failing(nth);
        const int32_t result = comment(client, {1, 2, 3}, text);
        ASSERT_EQ(result, failing.happened() ? Result::Partial : Result::Ok) << text;
        if (result == Result::Ok) break;
      }
      const auto all = stored();
      CsnList unchanged;
      for (const int32_t csn : {1, 2, 3}) {
        if (all[csn - 1].Text != text) unchanged.push_back(csn);
      }
      EXPECT_THAT(failures, ElementsAre(Pair(testing::_, unchanged))) << text;
    }
  }
}

TEST_P(ShortComments, FailWithEachRecordFiledOnceWhenNothingCanBeStored) {
  {
    const DatabaseOutage outage;
    EXPECT_EQ(comment(kRoot, {1, 3, 1}, "x"), Result::Fail);
    EXPECT_THAT(failures, ElementsAre(Pair(Result::NoConnection, UnorderedElementsAre(1, 3))));
    EXPECT_EQ(comment(kRoot, {4, 5}, "x", kEvents), Result::Fail);
    EXPECT_THAT(failures, ElementsAre(Pair(Result::NoConnection, CsnList{4, 5})));
  }
  EXPECT_EQ(comment(kRoot, {1, 3}, "not UTF-8 \xFF"), Result::Fail);
  EXPECT_THAT(stored(), testing::Each(kNone));
  EXPECT_THAT(host.events.postProcessing.take(), IsEmpty());
}

TEST_P(ShortComments, OnOneRecordSayWhatChanged) {
  const auto change = [&](int32_t csn, const std::string& text) {
    EXPECT_OK(manager.setAlarmEventComment(kBob.UserID, record(csn), text, kind));
    EXPECT_EQ(stored()[csn - 1], text.empty() ? kNone : by(kBob, text));
    return kind;
  };
  for (const int32_t csn : {1, 3, 4}) {
    EXPECT_EQ(change(csn, ""), CommentChangeKind::None);
    EXPECT_EQ(change(csn, "one"), CommentChangeKind::Added);
    EXPECT_EQ(change(csn, "two"), CommentChangeKind::Replaced);
    EXPECT_EQ(change(csn, ""), CommentChangeKind::Cleared);
  }
}

TEST_P(ShortComments, OnOneRecordGiveTheCodeOfAStoreThatFails) {
  const auto change = [&](const AlmRecord_t& target) {
    const int32_t result = manager.setAlarmEventComment(kBob.UserID, target, "x", kind);
    EXPECT_EQ(kind, CommentChangeKind::None);
    return result;
  };
  for (const int32_t csn : {1, 3, 4}) {
    AlmRecord_t target = record(csn);
    {
      const DatabaseOutage outage;
      EXPECT_EQ(change(target), Result::NoConnection);
    }
    target.LogId = kUnknown;
    EXPECT_EQ(change(target), Result::RecordNotHeld);
  }
  EXPECT_EQ(change({.LogType = 2, .LogId = 1}), Result::Fail);
  EXPECT_THAT(stored(), testing::Each(kNone));
  EXPECT_THAT(host.events.postProcessing.take(), IsEmpty());
}

TEST_P(ShortComments, AgreeWithTheTablesAfterCallersAndArchivingHaveRaced) {
  std::vector<std::jthread> callers;
  for (const char* text : {"a", "b", ""}) {
    callers.emplace_back([&, text] {
      FailedIds own;
      int32_t change = 0;
      for (int i = 0; i < 15; ++i) {
        EXPECT_OK(manager.batchOpAlarmComment(kRoot, {1, 2, 3}, text, kAlarms, own));
        EXPECT_OK(manager.setAlarmEventComment(kBob.UserID, record(1), text, change));
      }
    });
  }
  finishAlarms({2});
  callers.clear();
  stored();
}

}  // namespace
}  // namespace Zovoru::test
