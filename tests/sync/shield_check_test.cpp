/*
 * Tests the check that decides whether shield rules hide an alarm. The first part feeds rule texts
 * straight into the one shared check object and asks about a single alarm, covering conditions,
 * time windows, notices and loading. The second part stores rules through their manager on both
 * databases and looks at which alarms a synchronisation lets into the store. There the rules reach
 * the check in two ways, by notice while the platform runs and by reading the store after a
 * restart, and both must give the same answer.
 */
#include "platform/host/shield_check.h"

#include "fm/filter_rule_engine.h"
#include "fm/shield_rule_manager.h"
#include "tests/sync/network.h"

namespace Zovoru::test {
namespace {

using testing::UnorderedElementsAreArray;

class ShieldCheck : public HostTest {
 protected:
  ShieldCheck() {
    alarm.FDN = ".1.20.3";
    alarm.NEType = 8;
    alarm.Type = 4;
    alarm.ExtendInfo = "fan 2, left";
  }

  bool hidden() const { return FMAlmShieldApiImpl::instance()->isNeedShield(alarm); }

  // Replaces the whole rule set, so cases do not add up. ACTIVE=1 goes last, and a case with its
  // own ACTIVE=0 stays inactive despite it.
  bool hiddenBy(const std::string& conditions) const {
    FMAlmShieldApiImpl::instance()->replaceAllRules({{"1", conditions + "|ACTIVE=1|"}});
    return hidden();
  }

  AlmRecord_t alarm = alarmOn(".1.20", 5, 2);
};

TEST_F(ShieldCheck, ARuleHidesWhatMeetsAllOfItsConditions) {
  // NE and NETYPE are alternatives, so NE=.9|NETYPE=8 hides by type alone; the other conditions
  // must all hold. FDN also covers objects below the one it names. INFO is read in pairs: 1,1,7,5
  // contains the alarm's pair 7,5. In EXTENDINFO, &cma- stands for a comma, and case matters, so
  // UNLIKE with FAN holds for "fan 2, left".
  for (const char* conditions :
       {"", "NE=.", "NETYPE=-1", "NETYPE=3,8", "NE=.9,.1.20", "FDN=.1", "FDN=.1.20.3",
        "NE=.9|NETYPE=8", "INFO=1,1,7,5", "INFO=7,-1", "INFO=-1,5", "LEVEL=1,2|TYPE=4|CATEGORY=1",
        "SPECIALALARMSTATUS=0", "EXTENDINFO=LIKE,x,2&cma- l", "EXTENDINFO=UNLIKE,x,FAN",
        "DELAYTIME=60|PRIORITY=1", "FDN=.,.9", "NE=.9|NETYPE=-1,7"}) {
    EXPECT_TRUE(hiddenBy(conditions)) << conditions;
  }
  // NE=.1.2 must not match .1.20 as a mere text prefix. INFO=7,1,1,5 has both of the alarm's
  // numbers, but in different pairs. The markers for everything, . and -1, count only as the first
  // value and only in that spelling, so -01 is an ordinary type.
  for (const char* conditions :
       {"ACTIVE=0", "NETYPE=7", "NE=.1.2", "NE=", "FDN=.1.20.3.1", "FDN=.1.20.4", "INFO=7,1,1,5",
        "INFO=8,-1", "LEVEL=1,3", "LEVEL=2|TYPE=1", "CATEGORY=3", "SPECIALALARMSTATUS=1",
        "EXTENDINFO=LIKE,x", "EXTENDINFO=UNLIKE,x,fan", "FDN=.9,.", "NE=.9,.|NETYPE=7,-1",
        "NETYPE=-01"}) {
    EXPECT_FALSE(hiddenBy(conditions)) << conditions;
  }
  // The NE condition looks at the alarm's NE, not at its object name, which may be empty or lie
  // elsewhere.
  for (const char* elsewhere : {"", ".7"}) {
    alarm.FDN = elsewhere;
    EXPECT_TRUE(hiddenBy("NE=.1.20"));
  }
}

TEST_F(ShieldCheck, RulesNameObjectsWhoseNamesAreNotUtf8AsTheyAreStored) {
  // The escape takes exactly four digits, so this is U+FFFF followed by the letters E9, the stored
  // form of the single byte E9. Stored forms keep different bytes apart, which a common
  // replacement character would not.
  alarm.NE.FDN = ".Caf\uFFFFE9";
  for (const char* fdn : {".Caf\uFFFFE9.port", ""}) {
    alarm.FDN = fdn;
    EXPECT_TRUE(hiddenBy("NE=.Caf\uFFFFE9")) << fdn;
    EXPECT_FALSE(hiddenBy("NE=.Caf\uFFFFE8")) << fdn;
  }
  alarm.FDN = ".Caf\uFFFFE9.port";
  EXPECT_TRUE(hiddenBy("FDN=.Caf\uFFFFE9.port"));
  EXPECT_FALSE(hiddenBy("FDN=.Caf\uFFFD.port"));
}

TEST_F(ShieldCheck, ARuleIsInForceByTheServersClock) {
  host.clock.zone = {3600, 3600};  // Wednesday, 2023-11-15 00:13:20.
  // A date of zeros sets no bound, and both bounds are inclusive. With TIMEMODE=1 the times form a
  // window that repeats daily and may cross midnight: 23:00 to 01:00 includes 00:13:20.
  for (const char* conditions :
       {"STARTTIME=00000000,000000|ENDTIME=00000000,000000",
        "STARTTIME=20231115,001320|ENDTIME=20231115,001320", "STARTTIME=00000000,120000",
        "STARTTIME=20231114,120000|ENDTIME=20231116,000001", "TimeCond=3&semi-00:00-01:00",
        "TIMEMODE=1|STARTTIME=20231115,001000|ENDTIME=20231115,000000",
        "TIMEMODE=1|STARTTIME=00000000,230000|ENDTIME=00000000,010000"}) {
    EXPECT_TRUE(hiddenBy(conditions)) << conditions;
  }
  // From the 14th at 12:00 to the 16th at 13:00 would include now as one span, but with TIMEMODE=1
  // it means 12:00 to 13:00 on each day. A TimeCond that cannot be read keeps the rule out of
  // force.
  for (const char* conditions :
       {"STARTTIME=20231115,001321", "ENDTIME=20231115,001319", "TimeCond=2&semi-",
        "TimeCond=never", "TIMEMODE=1|STARTTIME=20231114,120000|ENDTIME=20231116,130000",
        "TIMEMODE=1|STARTTIME=00000000,230000|ENDTIME=00000000,001000",
        "TIMEMODE=1|STARTTIME=00000000,230000", "TIMEMODE=1|STARTTIME=20231116,000000",
        "TIMEMODE=1|ENDTIME=20231114,000000"}) {
    EXPECT_FALSE(hiddenBy(conditions)) << conditions;
  }
}

TEST_F(ShieldCheck, FollowsTheShieldNoticesWhateverTheHostAnswers) {
  // The check must follow the notices even when the host answers them with a failure.
  host.events.answer = Result::Fail;
  const std::string hiding = "NE=.1.20|ACTIVE=1|";
  notifyPreprocessor(Notice::NorthboundRulesAdded, {{"1", hiding}});
  // A rule without ACTIVE=1 is not in force, and the northbound rule above does not concern this
  // check.
  notifyPreprocessor(Notice::ShieldRulesAdded, {{"4", "NE=.1.20|"}});
  EXPECT_FALSE(hidden());
  notifyPreprocessor(Notice::ShieldRulesAdded, {{"2", hiding}, {"3", hiding}});
  // Rule 3 still hides the alarm after rule 2 is gone, and deleting the unknown 9 does no harm.
  notifyPreprocessor(Notice::ShieldRulesDeleted, {{"2", ""}, {"9", ""}});
  EXPECT_TRUE(hidden());
  notifyPreprocessor(Notice::ShieldRulesUpdated, {{"3", "NE=.2|ACTIVE=1|"}});
  EXPECT_FALSE(hidden());
}

TEST_F(ShieldCheck, IsLoadedWholeOrNotAtAll) {
  const std::string hiding = "NE=.1.20|ACTIVE=1|";
  FMAlmShieldApiImpl& check = *FMAlmShieldApiImpl::instance();
  EXPECT_FALSE(check.hasAllRules());
  // Hands over a rule and then reports failure. That rule must not take effect, or the check would
  // work with part of the set.
  const auto readFails = [&](NameValueList& rules) {
    rules = {{"1", hiding}};
    return Result::SelectFailed;
  };
  EXPECT_EQ(check.loadRules(readFails), Result::SelectFailed);
  EXPECT_FALSE(check.hasAllRules());
  EXPECT_FALSE(hidden());

  int reads = 0;
  const auto read = [&](NameValueList& rules) {
    ++reads;
    rules = {{"1", hiding}, {"2", hiding}};
    return Result::Ok;
  };
  EXPECT_OK(check.loadRules(read));
  // Once loaded, the rules are not read again, so the reader runs once for two calls.
  EXPECT_OK(check.loadRules(read));
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(check.hasAllRules());
  check.removeRules({{"1", ""}});
  EXPECT_TRUE(hidden());
  check.removeRules({{"2", ""}});
  EXPECT_FALSE(hidden());
}

class ShieldedSynchronisation : public NetworkTest {};
ON_BOTH_DATABASES(ShieldedSynchronisation);

TEST_P(ShieldedSynchronisation, ARuleHidesAlarmsUntilItIsDeletedAlsoAfterARestart) {
  for (const char* ne : {".1", ".2", ".3"}) {
    AlmRecord_t minor = alarmOn("", 2, 3);  // A device need not say which NE it is.
    minor.LogType = RecordType::SynchronisedAlarm;
    devices->active[ne] = {alarmOn(ne, 1), minor};
  }
  QzFMAlarmShieldAttrList rules{
      {.Params = {{"NE", {".1", ".2"}}, {"LEVEL", {"3"}}, {"CATEGORY", {"1"}}, {"ACTIVE", {"1"}}}}};
  uint32_t failed = 0;
  ASSERT_OK(QzFMAlarmShieldManager::instance()->addAlarmShieldAttr(rules, {"owner"}, failed));
  EXPECT_OK(synchronise(".1"));
  // .1 was synchronised with the rule known from its notice; .2 and .3 follow with the rule read
  // back from the store.
  restart();
  EXPECT_OK(synchronise(".2"));
  EXPECT_OK(synchronise(".3"));
  EXPECT_THAT(activeAlarms(), ElementsAre(".1|1", ".2|1", ".3|1", ".3|2"));

  ASSERT_OK(QzFMAlarmShieldManager::instance()->delAlarmShieldAttr(rules, {"owner"}, failed));
  EXPECT_OK(synchronise(".1"));
  EXPECT_THAT(activeAlarms(), Contains(".1|2"));
}

// Past the first value, the marker of all NEs names none, to the managers as to a synchronisation.
TEST_P(ShieldedSynchronisation, ReadsTheNEsOfARuleAsTheManagersDo) {
  for (const char* ne : {".1", ".2", ".3"}) devices->active[ne] = {alarmOn(ne, 1)};
  QzFMAlarmShieldManager& manager = *QzFMAlarmShieldManager::instance();
  // Only .1 is hidden. The . after it adds nothing, -1 behind type 3 does not widen the second
  // rule, and the third is inactive, so .2 stays visible.
  QzFMAlarmShieldAttrList rules{{.Params = {{"FDN", {".1", "."}}, {"ACTIVE", {"1"}}}},
                                {.Params = {{"NETYPE", {"3", "-1"}}, {"ACTIVE", {"1"}}}},
                                {.Params = {{"NE", {".2", "."}}, {"ACTIVE", {"0"}}}}};
  uint32_t failed = 0;
  ASSERT_OK(manager.addAlarmShieldAttr(rules, {"a", "b", "c"}, failed));
  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted);
    if (restarted) restart();
    for (const QzFMAlarmShieldAttr& rule : rules) {
      EXPECT_FALSE(QzFMAlarmShieldManager::instance()->isAllNeFilterRule(rule.FilterID));
    }
    for (const char* ne : {".1", ".2", ".3"}) EXPECT_OK(synchronise(ne));
    EXPECT_THAT(activeAlarms(), ElementsAre(".2|1", ".3|1"));
    // Empties the store for the second pass, which would otherwise find the alarms of the first.
    // Nothing of .1 was stored.
    for (const char* ne : {".2", ".3"}) {
      bool deletedAny = false;
      ASSERT_OK(CurAlmMgr::instance()->delNEAlarms(ne, deletedAny));
    }
  }
}

// A device names its objects as the inventory does, so a name that holds U+FFFF is its own and
// not the stored form of another NE's.
TEST_P(ShieldedSynchronisation, SeesTheNamesThatADeviceGivesAsTheStoreHoldsThem) {
  const std::string e9 = ".Caf\xe9";
  const std::string own = ".Caf\uFFFFE9";  // The stored form of the other.
  host.inventory.nes->insert(host.inventory.nes->end(), {e9, own});
  AlmRecord_t onPort = alarmOn(own, 2);
  onPort.FDN = own + ".port";
  devices->active[e9] = {alarmOn(e9, 1)};
  devices->active[own] = {onPort};
  // A client names the first NE by its stored form.
  QzFMAlarmShieldAttrList rules{{.Params = {{"NE", {own}}, {"ACTIVE", {"1"}}}}};
  uint32_t failed = 0;
  ASSERT_OK(QzFMAlarmShieldManager::instance()->addAlarmShieldAttr(rules, {"owner"}, failed));
  // The second NE is requested by its stored name, yet the device must be asked by its real one.
  // The rule's text equals that real name but means the first NE, so the second keeps its alarm.
  for (const std::string& ne : {e9, toStoredName(own)}) EXPECT_OK(synchronise(ne));
  EXPECT_THAT(devices->asked(), ElementsAre(e9, own));
  EXPECT_THAT(activeAlarms(), ElementsAre(toStoredName(own) + "|2"));
}

TEST_P(ShieldedSynchronisation, ReadsTheStoredRulesInTheFormThatTheirNoticesCarry) {
  QzFMAlarmShieldAttrList rules{
      {.Params = {{"NE", {".1", ".2"}}, {"LEVEL", {"3", "1"}}, {"ACTIVE", {"1"}}, {"MEMO", {"m"}}}},
      {.Params = {{"FDN", {".1.5"}}, {"EXTENDINFO", {"LIKE", "x", "fan, left"}}}}};
  uint32_t failed = 0;
  // Drops earlier events, so that only the notices of the two rules below are compared with the
  // store.
  host.events.nameValues.take();
  ASSERT_OK(QzFMAlarmShieldManager::instance()->addAlarmShieldAttr(rules, {"a", "b"}, failed));
  NameValueList announced;
  for (const NameValueEvent& event : host.events.nameValues.take()) {
    if (event.Kind == Notice::ShieldRulesAdded)
      announced.insert(announced.end(), event.Values.begin(), event.Values.end());
  }
  ASSERT_THAT(announced, SizeIs(2));
  for (const bool restarted : {false, true}) {
    if (restarted) restart();
    NameValueList stored;
    ASSERT_OK(CAlmFiltRuleMgrBase::readStoredNameValues(/*northbound=*/false, stored));
    EXPECT_THAT(stored, UnorderedElementsAreArray(announced));
    NameValueList northbound;
    ASSERT_OK(CAlmFiltRuleMgrBase::readStoredNameValues(/*northbound=*/true, northbound));
    EXPECT_THAT(northbound, IsEmpty());
  }
}

TEST_P(ShieldedSynchronisation, ARunThatCannotKnowTheRulesStoresNothingAndTheNextKnowsThem) {
  devices->active[".1"] = {alarmOn(".1", 1), alarmOn(".1", 2, 3)};
  QzFMAlarmShieldAttrList rules{{.Params = {{"NE", {".1"}}, {"LEVEL", {"3"}}, {"ACTIVE", {"1"}}}}};
  uint32_t failed = 0;
  ASSERT_OK(QzFMAlarmShieldManager::instance()->addAlarmShieldAttr(rules, {"owner"}, failed));
  for (const bool managerFirst : {false, true}) {
    SCOPED_TRACE(managerFirst);
    restart();
    {
      const DatabaseOutage outage;
      // Covers both orders: the manager first made while the database is away, and the manager not
      // touched before the synchronisation.
      if (managerFirst) QzFMAlarmShieldManager::instance();
      EXPECT_EQ(synchronise(".1"), Result::NoConnection);
    }
    {
      const FailingStatement failure("select ID,Active,AlarmRule");
      EXPECT_EQ(synchronise(".1"), Result::SelectFailed);
    }
    // Storing without the rules would have let in alarm 2, which the rule hides. Once the database
    // answers, the next run must load them without another restart.
    EXPECT_THAT(activeAlarms(), IsEmpty());
    EXPECT_OK(synchronise(".1"));
    EXPECT_OK(synchronise(".1"));
    EXPECT_THAT(activeAlarms(), ElementsAre(".1|1"));
    bool deletedAny = false;
    ASSERT_OK(CurAlmMgr::instance()->delNEAlarms(".1", deletedAny));
  }
}

}  // namespace
}  // namespace Zovoru::test
