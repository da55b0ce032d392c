// The walk of the host's guide, call for call: a rule, alarms, a page, an acknowledgement.
#include "fm/query_process.h"
#include "fm/query_task.h"
#include "fm/shield_rule_manager.h"
#include "platform/base/clock.h"
#include "platform/store/current_alarms.h"
#include "tests/support/fixtures.h"

namespace Zovoru::test {
namespace {

class FirstSteps : public DatabaseTest {};
ON_BOTH_DATABASES(FirstSteps);

TEST_P(FirstSteps, AreWhatTheGuideSays) {
  ASSERT_OK(AlmQueryProcess::instance()->initialize());
  host.events.nameValues.take();

  // A shield rule: warnings (level 4) of the NE ".1" are to be hidden.
  QzFMAlarmShieldAttrList rules = {
      {.Params = {{RuleKey::Active, {"1"}}, {RuleKey::Level, {"4"}}, {RuleKey::NE, {".1"}}}}};
  uint32_t failed = 0;
  ASSERT_OK(QzFMAlarmShieldManager::instance()->addAlarmShieldAttr(rules, {"my-function"}, failed));
  const auto notices = host.events.nameValues.take();
  ASSERT_THAT(notices, Contains(testing::Field(&NameValueEvent::Kind, Notice::ShieldRulesAdded)));

  // Two alarms of the NE ".1". The store keeps both: hiding the warning is the pre-processor's job.
  std::vector<AlmRecord_t> alarms = {
      {.NE = {".1"},
       .NEType = 7,
       .FDN = ".1.3",
       .AlarmInfo = {7, 101},
       .Level = 1,
       .OccurUtc = currentTime(),
       .AgentCsn = 1},
      {.NE = {".1"}, .AlarmInfo = {7, 102}, .Level = 4, .OccurUtc = currentTime(), .AgentCsn = 2},
  };
  ASSERT_OK(CurAlmMgr::instance()->raiseAlarms(alarms));
  EXPECT_GT(alarms[0].LogId, 0);
  EXPECT_EQ(alarms[1].FDN, ".1");

  // A page of the current alarms, most severe first.
  const ClientOPInfo_t ada{.SessionID = 7, .UserName = "ada", .UserID = 42};
  const char window = 1;
  int32_t count = 0;
  ASSERT_OK(g_AlarmQueryTask->QueryAlm(TargetConditionCode(LogCategory::CurrentAlarms),
                                       ada.SessionID, window, {{SortField::Level}}, 0, count));
  EXPECT_EQ(count, 2);
  AlmRecordList page;
  BufferInfo_t info;
  ASSERT_OK(g_AlarmQueryTask->Query(0, 10, ada.SessionID, window, page, info, kPatientUser));
  ASSERT_THAT(page, SizeIs(2));
  EXPECT_EQ(page.front().AlarmInfo.AlarmID, 101);
  EXPECT_EQ(info.lMaxCount, 2);

  // Ada acknowledges the first.
  AlmRecord_t acknowledged = page.front();
  acknowledged.IsConfirmed = 1;
  acknowledged.AckUtc = currentTime();
  acknowledged.AckDst = QzFMTimeUtil::GetSvrCurrentDstOffset(acknowledged.AckUtc);
  acknowledged.AckMarker = ada.UserID;
  FailedIds failures;
  ASSERT_OK(CurAlmMgr::instance()->storeAcknowledged({makeRecordPtr(acknowledged)}, failures));
  page.clear();
  ASSERT_OK(g_AlarmQueryTask->Query(0, 1, ada.SessionID, window, page, info, kPatientUser));
  ASSERT_THAT(page, SizeIs(1));
  EXPECT_EQ(page.front().IsConfirmed, 1);
  EXPECT_EQ(page.front().AckUtc, currentTime());
  EXPECT_EQ(page.front().AckMarker, 42);
  EXPECT_OK(g_AlarmQueryTask->CloseQuery(ada.SessionID, window));
}

}  // namespace
}  // namespace Zovoru::test
