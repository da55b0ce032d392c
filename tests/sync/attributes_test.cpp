#include "tests/sync/network.h"

namespace Zovoru::test {
namespace {

class SynAttributes : public NetworkTest {
 protected:
  static CNEAutoSynAttrMgr& manager() { return *CNEAutoSynAttrMgr::instance(); }

  static void startWith(bool start, bool recover, int32_t period) {
    CNEAutoSynAttrMgr::destroy();
    changeSettings([&](Settings& changed) {
      changed.synchroniseAtStart = start;
      changed.synchroniseOnRecovery = recover;
      changed.synchronisationPeriodDays = period;
    });
  }

  static NEAutoSynAttrList all() {
    NEAutoSynAttrList entries(1);
    EXPECT_OK(manager().getNEAutoSynAttrs(kAlice, entries));
    return entries;
  }

  static NEAutoSynAttrList forRuns() {
    NEAutoSynAttrList entries(1);
    EXPECT_OK(manager().getNEAutoSynAttrs(entries));
    return entries;
  }

  static std::vector<std::string> rows() {
    return sql("select * from tbl_ne_auto_syn_attr order by NeOid");
  }
};
ON_BOTH_DATABASES(SynAttributes);

TEST_P(SynAttributes, TheSettingsRewriteTheNetworkEntryAndTheHostsRowsAreRead) {
  storeAttributes("('.2', 0, 7, 5, 0), ('', 1, 9, 0, 0), ('.1', 0, 0, 0, 1), ('.2', 0, 1, 0, 1)");
  const CNEAutoSynAttr_t one{.NeOid = ".1", .IsRecoverSyn = true};
  const CNEAutoSynAttr_t two{.NeOid = ".2", .SynCycle = 7, .IsStartSyn = true};
  EXPECT_THAT(all(), ElementsAre(one, two));
  EXPECT_THAT(rows(), SizeIs(3));

  startWith(true, false, 3);
  EXPECT_THAT(forRuns(), ElementsAre(CNEAutoSynAttr_t{true, "", 3, true, false}, one, two));
  EXPECT_EQ(rows().front(), "|1|3|1|0");

  startWith(true, true, 3);
  EXPECT_THAT(forRuns(), ElementsAre(CNEAutoSynAttr_t{true, "", 3, true, true}));
  EXPECT_THAT(all(), SizeIs(3));

  NEAutoSynAttrList chosen(1);
  EXPECT_OK(manager().getNEAutoSynAttrs(kAlice, {".2", ".9", ".1"}, chosen));
  EXPECT_THAT(chosen, ElementsAre(two, one));
}

TEST_P(SynAttributes, RecoveryFollowsTheNetworkFlagOrTheNEsOwn) {
  storeAttributes("('.1', 0, 0, 0, 1), ('.2', 0, 1, 1, 0)");
  EXPECT_OK(manager().needInteruptSyn(".1"));
  EXPECT_EQ(manager().needInteruptSyn(".2"), Result::SynchronisationNotNeeded);
  EXPECT_OK(manager().setNESynAttr({{"other", "1"}}));
  manager().setNEAutoSynTime(".9", 5);
  EXPECT_THAT(all(), SizeIs(2));

  EXPECT_OK(manager().setNESynAttr({{"ne_recover_syn", "0"}, {"ne_recover_syn", " 2x"}}));
  EXPECT_OK(manager().needInteruptSyn(".9"));

  EXPECT_OK(manager().setNESynAttr({{"ne_startsvc_syn", "1"}}));
  EXPECT_EQ(all().front(), (CNEAutoSynAttr_t{.IsAllNetwork = true, .IsStartSyn = true}));
  EXPECT_EQ(manager().needInteruptSyn(".9"), Result::SynchronisationNotNeeded);
  EXPECT_THAT(rows(), SizeIs(2));
}

TEST_P(SynAttributes, ADeletedObjectTakesTheEntriesBelowItAlong) {
  storeAttributes("('.1', 0, 1, 0, 0), ('.1.5', 0, 1, 0, 0), ('.12', 0, 1, 0, 0)");
  startWith(true, false, 0);
  // The marker of all NEs, or a text that ends with a dot, names no object, as in the rules.
  for (const char* fdn : {"", ".", ".1.", ".%", ".1' or '1' = '1"}) {
    EXPECT_OK(manager().delMO(fdn));
  }
  EXPECT_THAT(rows(), SizeIs(4));
  EXPECT_THAT(all(), SizeIs(4));
  EXPECT_OK(manager().delMO(".1"));
  EXPECT_THAT(rows(), ElementsAre("|1|0|1|0", ".12|0|1|0|0"));
  EXPECT_THAT(all(), SizeIs(2));

  {
    // What is held follows what is stored, so that a restart brings nothing back.
    const FailingStatement failure("delete");
    EXPECT_EQ(manager().delMO(".12"), Result::Fail);
    EXPECT_THAT(all(), SizeIs(2));
    EXPECT_THAT(rows(), SizeIs(2));
    EXPECT_THAT(host.traces.take(), Contains(HasSubstr("do_delNEAutoSynAttr failed")));
  }
  EXPECT_OK(manager().delMO(".12"));
  EXPECT_THAT(all(), SizeIs(1));
  EXPECT_THAT(rows(), SizeIs(1));
}

TEST_P(SynAttributes, ADeletedNETakesItsEntryAlongWhenOidsAreNotFdns) {
  host.inventory.oidPrefix = "oid";
  storeAttributes("('oid.1', 0, 1, 0, 0), ('oid.12', 0, 1, 0, 0), ('.1.7', 0, 1, 0, 0)");
  for (const char* fdn : {".1.5", ".3", ".1"}) EXPECT_OK(manager().delMO(fdn));
  EXPECT_THAT(rows(), ElementsAre("oid.12|0|1|0|0"));
  EXPECT_THAT(all(), ElementsAre(CNEAutoSynAttr_t{.NeOid = "oid.12", .SynCycle = 1}));
}

TEST_P(SynAttributes, ADeletedNEThatTheInventoryForgotFirstTakesItsEntryAlong) {
  host.inventory.oidPrefix = "oid";
  storeAttributes("('oid.1', 0, 1, 0, 0), ('oid.2', 0, 1, 0, 0), ('oid.3', 0, 1, 0, 0)");
  raiseAlarms({alarmOn(".2")});
  ASSERT_THAT(all(), SizeIs(3));
  // Read by the entries, or by the current alarms after a restart.
  host.inventory.unmappable = {"oid.1"};
  EXPECT_OK(manager().delMO(".1"));
  restart();
  host.inventory.unmappable = {"oid.2"};
  EXPECT_OK(manager().delMO(".2"));
  EXPECT_THAT(rows(), ElementsAre("oid.3|0|1|0|0"));
  restart();
  EXPECT_THAT(all(), ElementsAre(CNEAutoSynAttr_t{.NeOid = "oid.3", .SynCycle = 1}));
  EXPECT_OK(QzFMAlmSynOperatorWrapper::Instance()->TimeAutoSyn());
}

TEST_P(SynAttributes, AnNEWhoseNameIsNotUtf8HasItsOwnEntry) {
  const std::string e9 = "oid.Caf\uFFFFE9";
  host.inventory.oidPrefix = "oid";
  host.inventory.nes = {".Caf\xe9", ".Caf\xe8"};
  storeAttributes("('" + e9 + "', 0, 0, 0, 1), ('oid.Caf\uFFFFE8', 0, 1, 0, 0)");
  for (const std::string& oid : {std::string("oid.Caf\xe9"), e9})
    EXPECT_OK(manager().needInteruptSyn(oid));
  EXPECT_EQ(manager().needInteruptSyn("oid.Caf\xe8"), Result::SynchronisationNotNeeded);
  NEAutoSynAttrList entries;
  EXPECT_OK(manager().getNEAutoSynAttrs(kAlice, {e9}, entries));
  EXPECT_THAT(entries, ElementsAre(CNEAutoSynAttr_t{.NeOid = e9, .IsRecoverSyn = true}));
  EXPECT_OK(manager().delMO(".Caf\xe9"));
  EXPECT_THAT(rows(), ElementsAre("oid.Caf\uFFFFE8|0|1|0|0"));
  EXPECT_OK(QzFMAlmSynOperatorWrapper::Instance()->TimeAutoSyn());
  EXPECT_THAT(devices->asked(), ElementsAre(".Caf\xe8"));
}

TEST_P(SynAttributes, AFailedNetworkRowIsReportedAndDoesNotStopTheLoad) {
  storeAttributes("('.1', 0, 1, 0, 0)");
  for (const char* statement : {"delete", "insert"}) {
    const FailingStatement failure(statement);
    EXPECT_EQ(SetAllNEAutoSynAttr(true, true, 1), Result::Fail);
  }
  {
    const DatabaseOutage outage;
    EXPECT_EQ(SetAllNEAutoSynAttr(true, true, 1), Result::NoConnection);
  }
  startWith(true, true, 1);
  const FailingStatement failure("insert into tbl_ne_auto_syn_attr");
  EXPECT_THAT(all(), ElementsAre(CNEAutoSynAttr_t{.NeOid = ".1", .SynCycle = 1}));
}

TEST_P(SynAttributes, AFailedLoadDoesNotPassForNothingToSynchroniseAndIsTriedAgain) {
  storeAttributes("('.1', 0, 1, 1, 1)");
  {
    const DatabaseOutage outage;
    NEAutoSynAttrList entries;
    EXPECT_EQ(manager().getNEAutoSynAttrs(kAlice, entries), Result::Fail);
    EXPECT_EQ(manager().getNEAutoSynAttrs(kAlice, {".1"}, entries), Result::Fail);
    EXPECT_EQ(manager().needInteruptSyn(".1"), Result::Fail);
    EXPECT_EQ(synchroniser().SystemStartSyn(), Result::Fail);
    EXPECT_EQ(synchroniser().TimeAutoSyn(), Result::Fail);
    EXPECT_THAT(host.audit.records.take(),
                ElementsAre(testing::Field(&AuditRecord::Result, Result::Fail)));
  }
  EXPECT_OK(synchroniser().TimeAutoSyn());
  EXPECT_THAT(devices->asked(), ElementsAre(".1"));
  EXPECT_EQ(lastSynTime(".1"), TestClock::kStart);

  startWith(true, false, 2);
  {
    const FailingStatement failure("select NeOid");
    manager();
  }
  EXPECT_OK(manager().needInteruptSyn(".1"));
  EXPECT_THAT(forRuns(), ElementsAre(CNEAutoSynAttr_t{true, "", 2, true, false},
                                     CNEAutoSynAttr_t{false, ".1", 1, true, true}));
}

}  // namespace
}  // namespace Zovoru::test
