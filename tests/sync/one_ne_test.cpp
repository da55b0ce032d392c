#include <thread>

#include "tests/sync/network.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;

class OneNE : public NetworkTest {
 protected:
  std::vector<CsnList> mediated() {
    std::vector<CsnList> batches;
    for (const auto& batch : host.mediation.batches.take()) batches.push_back(csnsOf(batch));
    return batches;
  }

  static AlmRecord_t held(int32_t csn) {
    AlmRecordList alarms;
    FailedIds missing;
    EXPECT_OK(CurAlmMgr::instance()->getAlarmByIndex({csn}, alarms, missing));
    return alarms.empty() ? AlmRecord_t{} : alarms.front();
  }
};
ON_BOTH_DATABASES(OneNE);

TEST_P(OneNE, NewAlarmsAreAddedKnownOnesStayAndTheRestAreCleared) {
  host.inventory.oidPrefix = "oid";
  AlmRecord_t known = alarmOn(".1", 1);
  known.IsConfirmed = 1;
  known.Comment = {"seen to", kAlice.UserID, 5, 1};
  AlmRecord_t acknowledged = alarmOn(".1", 3);
  acknowledged.IsConfirmed = 1;
  raiseAlarms({known, alarmOn(".1", 2), acknowledged, alarmOn(".2", 2)});
  known = held(1);
  AlmRecord_t sameSerialNumber = alarmOn(".1", 9);
  sameSerialNumber.AgentCsn = 1;
  sameSerialNumber.LogType = RecordType::SynchronisedAlarm;
  devices->active[".1"] = {sameSerialNumber, alarmOn(".1", 1)};
  host.clock.advance(60s);

  EXPECT_OK(synchronise("oid.1"));
  EXPECT_THAT(devices->calls.take(), ElementsAre(Devices::Call{".1", 3, kAlice.Token}));
  EXPECT_THAT(mediated(), ElementsAre(CsnList{5}));
  restart();
  EXPECT_THAT(activeAlarms(), ElementsAre("oid.1|1", "oid.1|9", "oid.2|2"));
  EXPECT_EQ(held(1), known);
  EXPECT_EQ(held(2).ClearUtc, TestClock::kStart + 60);
  EXPECT_EQ(held(5).LogType, RecordType::SynchronisedAlarm);
  EXPECT_THAT(sql("select LogId from tbl_alm_log"), ElementsAre("3"));

  {
    const StatementCount writes("tbl_cur_alm");
    EXPECT_OK(synchronise("oid.1"));
    EXPECT_EQ(writes.seen(), 0);
  }
  devices->active.clear();
  EXPECT_OK(synchronise("oid.1"));
  EXPECT_THAT(activeAlarms(), ElementsAre("oid.2|2"));
  EXPECT_THAT(mediated(), IsEmpty());
}

TEST_P(OneNE, AnAlarmListedTwiceIsStoredAndSentOnce) {
  raiseAlarms({alarmOn(".2", 1)});
  const AlmRecord_t twice = alarmOn(".1", 1);
  devices->active[".1"] = {twice, alarmOn(".1", 2), twice};
  devices->active[".2"] = {alarmOn(".2", 1), alarmOn(".2", 1)};
  EXPECT_OK(synchronise(".1"));
  EXPECT_OK(synchronise(".2"));
  EXPECT_THAT(mediated(), ElementsAre(CsnList{2, 3}));

  // Neither the same report again nor one with a single copy changes anything.
  EXPECT_OK(synchronise(".1"));
  devices->active[".1"] = {twice, alarmOn(".1", 2)};
  devices->active[".2"] = {alarmOn(".2", 1)};
  EXPECT_OK(synchronise(".1"));
  EXPECT_OK(synchronise(".2"));
  EXPECT_THAT(mediated(), IsEmpty());
  restart();
  EXPECT_THAT(sql("select NEOid, Id, IsCleared from tbl_cur_alm order by LogId"),
              ElementsAre(".2|1|0", ".1|1|0", ".1|2|0"));
}

TEST_P(OneNE, TextThatIsNotUtf8IsStoredMendedWithTheRestOfTheReport) {
  AlmRecord_t latin1 = alarmOn(".1", 1);
  latin1.FDN = ".1.Caf\xe9";
  latin1.MoName = "Caf\xe9 port 2";
  latin1.ExtendInfo = std::string("a\0b\xff", 4);
  devices->active[".1"] = {latin1, latin1, alarmOn(".1", 2)};
  host.traces.take();
  EXPECT_OK(synchronise(".1"));
  EXPECT_THAT(host.traces.take(), Contains(HasSubstr("not UTF-8")).Times(1));
  const auto batches = host.mediation.batches.take();
  ASSERT_THAT(batches, ElementsAre(SizeIs(2)));
  EXPECT_EQ(batches[0].front().MoName, "Caf\uFFFD port 2");

  // The mended alarm is the one that the device keeps reporting.
  EXPECT_OK(synchronise(".1"));
  EXPECT_THAT(mediated(), IsEmpty());
  restart();
  EXPECT_THAT(sql("select FDN, MoName, ExtendInfo, IsCleared from tbl_cur_alm order by LogId"),
              ElementsAre(".1.Caf\uFFFFE9|Caf\uFFFD port 2|a\uFFFDb\uFFFD|0", ".1|||0"));
  EXPECT_EQ(held(1), batches[0].front());

  // So does an NE that the inventory names with such bytes, from one run to the next.
  const std::string latin1NE = ".Caf\xe9";
  host.inventory.nes->push_back(latin1NE);
  devices->active[latin1NE] = {alarmOn(latin1NE, 1)};
  EXPECT_OK(synchronise(latin1NE));
  EXPECT_OK(synchronise(latin1NE));
  EXPECT_THAT(mediated(), ElementsAre(SizeIs(1)));
  EXPECT_THAT(sql("select NEOid, NEFDN, IsCleared from tbl_cur_alm where NEOid <> '.1'"),
              ElementsAre(".Caf\uFFFFE9|.Caf\uFFFFE9|0"));
}

TEST_P(OneNE, AFailedStatementFailsTheSynchronisationAndChangesNothing) {
  ASSERT_OK(synchronise(".1"));
  raiseAlarms({alarmOn(".1", 1)});
  devices->active[".1"] = {alarmOn(".1", 2)};
  for (int nth = 1;; ++nth) {
    const FailingStatement failure(nth);
    const int32_t result = synchronise(".1");
    if (!failure.happened()) break;
    EXPECT_EQ(result, Result::WriteFailed) << nth;
    EXPECT_THAT(activeAlarms(), ElementsAre(".1|1"));
    EXPECT_THAT(mediated(), IsEmpty());
  }
  EXPECT_THAT(activeAlarms(), ElementsAre(".1|2"));
  EXPECT_THAT(mediated(), ElementsAre(CsnList{2}));
}

TEST_P(OneNE, OnlyAnNEThatIsKnownToBeGoneLosesItsAlarms) {
  raiseAlarms({alarmOn(".0"), alarmOn(".9")});
  EXPECT_OK(synchronise(".0"));
  host.inventory.unmappable = {".9"};
  EXPECT_EQ(synchronise(".9"), Result::Fail);
  EXPECT_THAT(devices->asked(), IsEmpty());

  host.inventory = {};
  devices->answers[".9"] = kBusy;
  EXPECT_EQ(synchronise(".9"), Result::NEAlreadySynchronising);
  EXPECT_THAT(activeAlarms(), ElementsAre(".0|1", ".9|1"));

  host.inventory.nes = {".1"};
  host.inventory.oidPrefix = "oid";
  raiseAlarms({alarmOn(".8")});
  EXPECT_EQ(synchronise("oid.8"), Result::Fail);
  EXPECT_THAT(devices->asked(), ElementsAre(".9"));
  EXPECT_THAT(activeAlarms(), ElementsAre(".0|1", ".9|1"));
}

TEST_P(OneNE, AnNEDeletedWhileItsDeviceAnswersGetsNoAlarmsBack) {
  raiseAlarms({alarmOn(".1", 1), alarmOn(".2", 1)});
  devices->active[".1"] = {alarmOn(".1", 1), alarmOn(".1", 2)};
  devices->whenAsked = [this](const std::string& fdn) {
    host.inventory.nes = {".2", ".3", ".4"};
    bool deletedAny = false;
    EXPECT_OK(CurAlmMgr::instance()->delNEAlarms(fdn, deletedAny));
    EXPECT_TRUE(deletedAny);
  };
  EXPECT_EQ(synchronise(".1"), Result::Fail);
  EXPECT_THAT(mediated(), IsEmpty());
  restart();
  EXPECT_THAT(sql("select NEOid from tbl_cur_alm"), ElementsAre(".2"));
}

TEST_P(OneNE, TheExtensionsAnswersDecide) {
  constexpr int32_t kAbsent = -1;
  struct Case {
    int32_t product;
    int32_t fallback;
    int32_t result;
    std::string active;
  };
  const auto fallback = std::make_shared<Devices>();
  devices->active[".1"] = {alarmOn(".1", 2)};
  fallback->active[".1"] = {alarmOn(".1", 3)};
  for (const Case& c : std::vector<Case>{{3, 0, Result::Fail, ".1|1"},
                                         {6, 0, Result::Ok, ".1|1"},
                                         {7, 0, Result::NEAlreadySynchronising, ".1|1"},
                                         {5, 5, Result::Fail, ".1|1"},
                                         {5, 6, Result::Ok, ".1|1"},
                                         {5, 7, Result::NEAlreadySynchronising, ".1|1"},
                                         {5, kAbsent, Result::Fail, ".1|1"},
                                         {0, 0, Result::Ok, ".1|2"},
                                         {5, 0, Result::Ok, ".1|3"},
                                         {kAbsent, 0, Result::Ok, ".1|3"}}) {
    SCOPED_TRACE(testing::Message() << c.product << ", then " << c.fallback);
    bool deletedAny = false;
    ASSERT_OK(CurAlmMgr::instance()->delNEAlarms(".1", deletedAny));
    raiseAlarms({alarmOn(".1", 1)});
    devices->answers[".1"] = c.product;
    fallback->answers[".1"] = c.fallback;
    host.extensions.add(kProductExtension, c.product == kAbsent ? nullptr : devices);
    host.extensions.add(kFallbackExtension, c.fallback == kAbsent ? nullptr : fallback);
    EXPECT_EQ(synchronise(".1"), c.result);
    EXPECT_THAT(activeAlarms(), ElementsAre(c.active));
  }
}

TEST_P(OneNE, TheTrapProbeHasItsOwnExtensionWhichIsReleasedEvenWhenItThrows) {
  struct BehindTheProbe : NEInventory {
    bool isFromTrapProbe(const std::string& /*fdn*/) const override { return true; }
  };
  struct Registry : ExtensionRegistry {
    std::vector<std::string> released;
    void release(const std::string& name) override { released.push_back(name); }
  };
  const auto registry = std::make_shared<Registry>();
  registry->add(kTrapProbeExtension, devices);
  HostServices services = host.services();
  services.inventory = std::make_shared<BehindTheProbe>();
  services.extensions = registry;
  installHostServices(services);

  EXPECT_OK(synchronise(".1"));
  devices->whenAsked = [](const std::string&) { throw std::runtime_error("no route"); };
  EXPECT_EQ(synchronise(".1"), Result::UnexpectedException);
  EXPECT_THAT(registry->released, ElementsAre(kTrapProbeExtension, kTrapProbeExtension));
}

TEST_P(OneNE, AReportIsStoredAndClearedInAFewStatementsHoweverLong) {
  for (int32_t id = 1; id <= 300; ++id) {
    AlmRecord_t alarm = alarmOn(".1", id);
    alarm.FDN = ".1." + std::to_string(id);
    devices->active[".1"].push_back(alarm);
  }
  {
    const StatementCount statements;
    EXPECT_OK(synchronise(".1"));
    EXPECT_LE(statements.seen(), 20);
  }
  devices->active.clear();
  {
    const StatementCount statements;
    EXPECT_OK(synchronise(".1"));
    EXPECT_LE(statements.seen(), 3);
  }
  restart();
  EXPECT_THAT(sql("select count(*), sum(IsCleared) from tbl_cur_alm"), ElementsAre("300|300"));
  EXPECT_THAT(sql("select count(*) from tbl_fdn"), ElementsAre("301"));
}

TEST_P(OneNE, OverlappingSynchronisationsAddEachAlarmOnce) {
  for (int32_t id = 1; id <= 20; ++id) devices->active[".1"].push_back(alarmOn(".1", id));
  {
    std::vector<std::jthread> threads(6);
    for (auto& thread : threads) thread = std::jthread([] { EXPECT_OK(synchronise(".1")); });
  }
  EXPECT_THAT(mediated(), ElementsAre(csnRange(1, 20)));
}

class ProductProcessing : public OneNE {
 protected:
  struct Processor : ProductAlarmProcess {
    std::function<int32_t(AlmRecordList&)> work = [](AlmRecordList&) { return kDone; };
    int32_t process(AlmRecordList& alarms) override { return work(alarms); }
  };

  void use(bool enabled, std::shared_ptr<Processor> installed) {
    changeSettings([&](Settings& changed) { changed.productAlarmProcessing = enabled; });
    HostServices services = host.services();
    services.productAlarmProcessor = std::move(installed);
    installHostServices(services);
  }

  void report(const std::string& ne, int32_t count) const {
    for (int32_t id = 1; id <= count; ++id) devices->active[ne].push_back(alarmOn(ne, id));
  }

  const std::shared_ptr<Processor> processor = std::make_shared<Processor>();
};
ON_BOTH_DATABASES(ProductProcessing);

TEST_P(ProductProcessing, OnlyProcessedAlarmsGoInPausedBatches) {
  for (const char* ne : {".1", ".2", ".3"}) report(ne, 250);
  use(true, processor);
  EXPECT_OK(synchronise(".1"));
  EXPECT_THAT(mediated(), ElementsAre(csnRange(1, 100), csnRange(101, 200), csnRange(201, 250)));
  EXPECT_THAT(host.clock.sleeps.take(), ElementsAre(1s, 1s));

  use(false, processor);
  EXPECT_OK(synchronise(".2"));
  use(true, nullptr);
  EXPECT_OK(synchronise(".3"));
  EXPECT_THAT(mediated(), ElementsAre(csnRange(251, 500), csnRange(501, 750)));
  EXPECT_THAT(host.clock.sleeps.take(), IsEmpty());
}

TEST_P(ProductProcessing, TheProcessorShapesWhatMediationGets) {
  use(true, processor);
  report(".1", 3);
  devices->active[".1"][0].NEType = kManagementSystemNEType;
  devices->active[".1"][2].FDN = ".12";
  processor->work = [](AlmRecordList& alarms) -> int32_t {
    EXPECT_THAT(csnsOf(alarms), ElementsAre(2, 3));
    alarms.emplace_back(alarmOn(".1")).LogId = 77;
    throw std::runtime_error("counts as done");
  };
  EXPECT_OK(synchronise(".1"));
  EXPECT_THAT(mediated(), ElementsAre(CsnList{2, 77, 1}));

  report(".2", 1);
  processor->work = [](AlmRecordList&) { return 1; };
  EXPECT_OK(synchronise(".2"));
  EXPECT_THAT(mediated(), IsEmpty());
  EXPECT_THAT(activeAlarms(), SizeIs(4));
}

}  // namespace
}  // namespace Zovoru::test
