/*
 * Drives the synchroniser through a list of NEs, a client's check, the timed run, and the start-up
 * run, both called directly and put on the work queue. A test stores attributes and settings,
 * scripts what the devices do when asked, starts a run, and compares its result with the
 * notifications, audit figures, device calls, sleeps and stamps it left. Reading the recorded
 * notifications, calls, sleeps or audit records empties them, so an expectation covers what
 * happened since the last reading and the order of expectations matters. Stops are raised from
 * inside a run, and a test that wants a normal run afterwards has to lift them.
 */
#include <future>

#include "fm/ne_synchronisation_task.h"
#include "platform/alarm/fdn.h"
#include "platform/base/platform_call.h"
#include "platform/host/work_queue.h"
#include "tests/sync/network.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;
using Notify = NotifyMessage;

constexpr int32_t kNothing = Result::NothingToSynchronise;
constexpr int32_t kAlready = Result::NEAlreadySynchronising;

class Runs : public NetworkTest {
 protected:
  // Clears the map first because tests pass the same one to several calls. The 9 comes back as the
  // second figure of each Devices::Call, where a client's check has 3, a timed run 0 and a
  // start-up 1.
  static int32_t list(const StringList& fdns, FailedNEs& failures) {
    failures.clear();
    return synchroniser().SynNEList(fdns, failures, QzFMAlmSynOperatorWrapper::kNoTask, nullptr, 9);
  }

  // Result, attempted and failed.
  std::vector<std::array<int64_t, 3>> audited() {
    std::vector<std::array<int64_t, 3>> figures;
    for (const AuditRecord& record : host.audit.records.take()) {
      EXPECT_EQ(record.Info.Operation, L"Timed alarm synchronisation");
      figures.push_back({record.Result, record.Total, record.Failed});
    }
    return figures;
  }

  // The first audit figure doubles as the expected return value. The end notification is given
  // separately because the two can differ: a network whose NEs are all busy returns kAlready but
  // announces Fail.
  void expectTimedRun(const Notify& end, std::array<int64_t, 3> audit) {
    EXPECT_EQ(synchroniser().TimeAutoSyn(), audit[0]);
    EXPECT_THAT(host.events.notifies.take(), ElementsAre(Notify{67, -1}, end));
    EXPECT_THAT(audited(), ElementsAre(audit));
  }

  // Looks at no audit records, so a test that cares whether a start-up leaves one must call
  // audited() itself.
  void expectStartUp(int32_t result, const Notify& end) {
    EXPECT_EQ(synchroniser().SystemStartSyn(), result);
    EXPECT_THAT(host.events.notifies.take(), ElementsAre(Notify{71, -1}, end));
  }
};
ON_BOTH_DATABASES(Runs);

TEST_P(Runs, AListGoesOnPastFailuresAndFilesThemByOid) {
  host.inventory.oidPrefix = "oid";
  host.inventory.unmappable = {".3"};
  devices->answers[".1"] = kBusy;
  FailedNEs failures;
  // The unmappable .3 fails without a device call and is filed under the name it came with, having
  // no OID. The run still goes on to .2, hence Partial.
  EXPECT_EQ(list({".1", ".3", ".2"}, failures), Result::Partial);
  EXPECT_EQ(failures, (FailedNEs{{kAlready, {"oid.1"}}, {Result::Fail, {".3"}}}));
  EXPECT_THAT(devices->calls.take(), ElementsAre(Devices::Call{".1", 9, kServiceToken},
                                                 Devices::Call{".2", 9, kServiceToken}));
  // With no NE succeeding the list gives plain Fail, even though the failure is filed as kAlready.
  // An empty list succeeds, and a task number other than kNoTask with a null fourth argument
  // fails.
  EXPECT_EQ(list({".1"}, failures), Result::Fail);
  EXPECT_OK(list({}, failures));
  EXPECT_EQ(synchroniser().SynNEList({".2"}, failures, 5, nullptr, 0), Result::Fail);
}

TEST_P(Runs, PacingWaitsOnlyForWhatIsLeftOfEachSecond) {
  changeSettings([](Settings& changed) { changed.nesSynchronisedPerSecond = 2; });
  devices->whenAsked = [&](const std::string& fdn) {
    host.clock.advance(fdn == ".1" ? 300ms : fdn == ".2" ? 2s : -1h);
  };
  // At two NEs per second, the first pair takes 600ms and leaves 400ms to wait. The second pair
  // takes 2.3s and needs no wait. In the third the clock falls back an hour, and the wait is held
  // to one second instead of growing with the jump. The seventh NE fills no pair, so nothing
  // follows it.
  const StringList nes{".1", ".1", ".1", ".2", ".3", ".1", ".1"};
  FailedNEs failures;
  EXPECT_OK(list(nes, failures));
  EXPECT_THAT(host.clock.sleeps.take(), ElementsAre(400ms, 1s));

  // A client's check is not paced even with the limit set, and a limit of 0 turns pacing off for
  // lists, so neither call adds a sleep.
  EXPECT_OK(synchroniser().CheckNeAlm(kAlice, nes, failures));
  changeSettings([](Settings& changed) { changed.nesSynchronisedPerSecond = 0; });
  EXPECT_OK(list(nes, failures));
  EXPECT_THAT(host.clock.sleeps.take(), IsEmpty());
}

TEST_P(Runs, AClientsCheckRunsInItsNameAndGivesTheBatchResult) {
  devices->answers = {{".1", kBusy}, {".2", kBusy}, {".3", kBroken}};
  const auto check = [](const StringList& oids) {
    FailedNEs failures;
    return synchroniser().CheckNeAlm(kBob, oids, failures);
  };
  EXPECT_OK(check({".4"}));
  EXPECT_THAT(devices->calls.take(), ElementsAre(Devices::Call{".4", 3, kBob.Token}));
  // The batch result is Partial if some NE succeeded, the common code if all failed alike, and
  // Fail if they failed with different codes.
  EXPECT_EQ(check({".1", ".2", ".4"}), Result::Partial);
  EXPECT_EQ(check({".1", ".2"}), kAlready);
  EXPECT_EQ(check({".1", ".2", ".3"}), Result::Fail);

  // Discards the calls of the checks above, so that the last expectation shows .4 was not asked
  // once the stop had come.
  devices->asked();
  stopAt(".1");
  EXPECT_EQ(check({".1", ".4"}), Result::Fail);
  EXPECT_EQ(check({".4"}), Result::Fail);
  EXPECT_THAT(devices->asked(), ElementsAre(".1"));
}

TEST_P(Runs, AClientsCheckThatAStopCutsShortFilesTheNEsThatItLeftUnchecked) {
  // An NE that promises to synchronise later counts as checked. That makes the result Partial
  // rather than Fail when the stop leaves out .2 and .3.
  devices->answers[".1"] = DeviceAnswer::WillSynchroniseLater;
  stopAt(".1");
  FailedNEs failures;
  EXPECT_EQ(synchroniser().CheckNeAlm(kBob, {".1", ".2", ".3"}, failures), Result::Partial);
  EXPECT_EQ(failures, (FailedNEs{{Result::Fail, {".2", ".3"}}}));
  EXPECT_THAT(devices->asked(), ElementsAre(".1"));
}

TEST_P(Runs, TheManagementSystemKeepsItsOwnAlarmsWhenOidsAreNotFdns) {
  host.inventory.oidPrefix = "oid";
  // The system's own entry is the root FDN behind the OID prefix, so comparing an OID directly
  // with the root would miss it. The runs below must accept it without asking a device, and its
  // alarm has to outlive them.
  const std::string own = "oid" + CFDNSplitter::instance()->getRootFdn();
  raiseAlarms({alarmOn(CFDNSplitter::instance()->getRootFdn())});
  storeAttributes("('" + own + "', 0, 1, 1, 0)");
  FailedNEs failures;
  EXPECT_OK(synchroniser().CheckNeAlm(kAlice, {own, "oid.1"}, failures));
  EXPECT_OK(synchroniser().TimeAutoSyn());
  EXPECT_OK(synchroniser().SystemStartSyn());
  EXPECT_EQ(QzFMAutoNESyncTaskImpl::instance()->startTask(kDailyRun, {}), kNothing);
  EXPECT_THAT(devices->asked(), ElementsAre(".1"));
  EXPECT_THAT(activeAlarms(), ElementsAre(own + "|1"));
}

TEST_P(Runs, AtMostFiveFailedNEsAreNamed) {
  std::string text;
  // The count covers all seven names, but the text stops after five. Names follow ascending result
  // code, so a, b and c of code 1 come before d and e of code 2, whatever order the map was
  // written in.
  synchroniser().getMoNameFromErrMap({{2, {"d", "e", "f", "g"}}, {1, {"a", "b", "c"}}}, text);
  EXPECT_EQ(text, "7:NE a,NE b,NE c,NE d,NE e");
}

TEST_P(Runs, WithoutAttributesNothingIsAnnounced) {
  // The third value is the cycle in days and the fourth marks the NE for start-up. With both 0 no
  // run takes it, whatever the last value says. The timed run still leaves an audit record, but
  // nothing is announced.
  storeAttributes("('.1', 0, 0, 0, 1)");
  EXPECT_EQ(synchroniser().TimeAutoSyn(), kNothing);
  EXPECT_EQ(synchroniser().SystemStartSyn(), kNothing);
  EXPECT_THAT(host.events.notifies.take(), IsEmpty());
  EXPECT_THAT(audited(), ElementsAre(ElementsAre(kNothing, 0, 0)));
}

// 49711 days are 4295030400 seconds, 63104 more than 2^32, so a wrapped product would make .4 due
// at once. Being busy does not keep .2 from getting its stamp: at the end of the test it still
// holds the time of the first run.
TEST_P(Runs, TheTimedRunTakesEachNEWhenItsCycleIsOver) {
  // In 32 bits, the seconds of the last cycle would be less than a day.
  storeAttributes(
      "('.1', 0, 1, 0, 0), ('.2', 0, 2, 0, 0), ('.3', 0, 0, 1, 1), ('.4', 0, 49711, 0, 0)");
  changeSettings([](Settings& changed) { changed.nesSynchronisedPerSecond = 2; });
  devices->answers[".2"] = kBusy;
  expectTimedRun({68, Result::Partial, "1:NE .2"}, {Result::Partial, 2, 1});
  EXPECT_THAT(devices->calls.take(), ElementsAre(Devices::Call{".1", 0, kServiceToken},
                                                 Devices::Call{".2", 0, kServiceToken}));
  EXPECT_THAT(host.clock.sleeps.take(), ElementsAre(1s));

  constexpr std::chrono::seconds kLeeway{QzFMAlmSynOperatorWrapper::kCycleLeewaySeconds};
  // The pause of the paced first run already moved the clock by 1s, so this lands one second short
  // of the cycle less its leeway. The next second reaches the limit exactly, and .1 is due there.
  // A run with cycles stored but none due is still announced, with kNothing and no text.
  host.clock.advance(24h - kLeeway - 2s);
  expectTimedRun({68, kNothing}, {kNothing, 0, 0});
  host.clock.advance(1s);
  expectTimedRun({68, Result::Ok, "0:"}, {Result::Ok, 1, 0});
  EXPECT_THAT(devices->asked(), ElementsAre(".1"));

  // An NE that a stop leaves out stays due, and the run does not pass for complete.
  host.clock.advance(24h);
  stopAt(".1");
  expectTimedRun({68, Result::Partial, "1:NE .2"}, {Result::Partial, 2, 1});
  EXPECT_EQ(lastSynTime(".2"), TestClock::kStart);
}

// The clock ran ten years ahead for a run, and was then set right.
TEST_P(Runs, AStampLeftWhileTheClockRanAheadIsDue) {
  constexpr std::chrono::hours kTenYears{24 * 3653};
  const auto dailyRuns = [&](const std::string& entry) {
    host.clock.advance(kTenYears);
    EXPECT_OK(synchroniser().TimeAutoSyn());
    host.clock.advance(-kTenYears);
    // The first of these days finds a stamp almost ten years ahead. If that counted as not yet
    // due, the entry would rest until the clock caught up. Each run must also replace the stamp
    // with the present time, so that the following day works normally.
    for (int day = 1; day <= 3; ++day) {
      host.clock.advance(24h);
      EXPECT_OK(synchroniser().TimeAutoSyn()) << day;
      EXPECT_EQ(lastSynTime(entry), currentTime());
    }
  };
  storeAttributes("('.1', 0, 1, 0, 0)");
  dailyRuns(".1");
  EXPECT_THAT(devices->asked(), ElementsAre(".1", ".1", ".1", ".1"));

  CNEAutoSynAttrMgr::destroy();
  changeSettings([](Settings& changed) { changed.synchronisationPeriodDays = 1; });
  dailyRuns("");
  // The empty name is the entry of the whole network: four runs over four NEs make 16 calls.
  EXPECT_THAT(devices->asked(), SizeIs(16));
}

// The timer fires at one time of day: a moment early, or an hour early on the day that the clocks
// go forward. A run that overlapped, or a clock set back by seconds, left a stamp a little ahead.
TEST_P(Runs, ADailyNEIsDueAtTheTimerOfEachDayAndNotBefore) {
  storeAttributes("('.1', 0, 1, 0, 0)");
  const auto runs = [&](std::chrono::seconds later) {
    host.clock.advance(later);
    std::ignore = synchroniser().TimeAutoSyn();
    return devices->asked().size();
  };
  // A stamp 2s ahead is not due, nor is one 12h old, while one of 24h less a second is. Then 23h
  // is enough and 22h is not, so the leeway covers one hour but not two.
  EXPECT_EQ(runs(0s), 1U);
  EXPECT_EQ(runs(-2s), 0U);
  EXPECT_EQ(runs(12h + 2s), 0U);
  EXPECT_EQ(runs(12h - 1s), 1U);
  EXPECT_EQ(runs(23h), 1U);
  EXPECT_EQ(runs(22h), 0U);
  EXPECT_EQ(runs(1h), 1U);
  EXPECT_EQ(lastSynTime(".1"), currentTime());
}

TEST_P(Runs, ADueNetworkGoesBeforeSingleNEs) {
  storeAttributes("('.2', 0, 1, 0, 0)");
  changeSettings([](Settings& changed) { changed.synchronisationPeriodDays = 1; });
  expectTimedRun({68, Result::Ok}, {Result::Ok, 4, 0});
  EXPECT_THAT(devices->asked(), ElementsAre(".1", ".2", ".3", ".4"));
  EXPECT_EQ(lastSynTime(""), TestClock::kStart);
  // The network run stamped only its own entry, so .2 is still due by itself and gets its turn in
  // the next run.
  expectTimedRun({68, Result::Ok, "0:"}, {Result::Ok, 1, 0});

  host.clock.advance(24h);
  host.inventory.nes = {".1", ".2"};
  devices->answers = {{".1", kBusy}, {".2", kBusy}};
  // The stamp moves although both NEs failed, because what counts for the network is that the run
  // got to every NE.
  expectTimedRun({68, Result::Fail, "2:NE .1,NE .2"}, {kAlready, 2, 2});
  EXPECT_EQ(lastSynTime(""), currentTime());
}

TEST_P(Runs, ANetworkRunThatDoesNotGetToEveryNEFailsAndStaysDue) {
  changeSettings([](Settings& changed) {
    changed.synchroniseAtStart = true;
    changed.synchronisationPeriodDays = 1;
  });
  // Without a value the inventory has no list of NEs to give, which is a failure. An empty list,
  // by contrast, means nothing to synchronise.
  const auto nes = std::exchange(host.inventory.nes, std::nullopt);
  expectTimedRun({68, Result::Fail, "0:"}, {Result::Fail, 0, 0});
  expectStartUp(Result::Fail, {72, Result::Fail, "0:"});

  host.inventory.nes = nes;
  stopAt(".2");
  // Unlike a run of single NEs, a network run cut short does not name the NEs it left out: four in
  // total, none counted as failed, yet the result is Fail.
  expectTimedRun({68, Result::Fail, "0:"}, {Result::Fail, 4, 0});
  expectStartUp(Result::Fail, {72, Result::Fail, "0:"});
  EXPECT_THAT(devices->asked(), ElementsAre(".1", ".2"));
  EXPECT_EQ(lastSynTime(""), 0);

  // The stop keeps the last NE from its synchronisation: the list got to it, and it failed.
  PlatformServing::pretendStopping(false);
  devices->whenAsked = nullptr;
  stopWhileMapping(".4");
  expectTimedRun({68, Result::Partial, "1:NE .4"}, {Result::Partial, 4, 1});
  EXPECT_THAT(devices->asked(), ElementsAre(".1", ".2", ".3"));
  EXPECT_EQ(lastSynTime(""), 0);
}

TEST_P(Runs, TheStartUpTakesTheMarkedNEsOrTheNetwork) {
  storeAttributes("('.1', 0, 0, 1, 0), ('.2', 0, 1, 0, 1), ('.3', 0, 0, 1, 0)");
  devices->answers[".3"] = kBroken;
  expectStartUp(Result::Partial, {72, Result::Partial, "1:NE .3"});
  EXPECT_THAT(devices->calls.take(), ElementsAre(Devices::Call{".1", 1, kServiceToken},
                                                 Devices::Call{".3", 1, kServiceToken}));
  devices->answers.clear();
  // With this setting the start-up takes the whole network in place of the marked NEs. Even its
  // success leaves the network's timed stamp at 0, as the end of the test shows.
  CNEAutoSynAttrMgr::instance()->setNESynAttr({{"ne_startsvc_syn", "1"}});
  expectStartUp(Result::Ok, {72, Result::Ok});
  EXPECT_THAT(devices->asked(), SizeIs(4));

  host.inventory.nes->clear();
  expectStartUp(kNothing, {72, kNothing});
  EXPECT_EQ(lastSynTime(""), 0);
  EXPECT_THAT(audited(), IsEmpty());
}

TEST_P(Runs, ARunOfSingleNEsThatAStopCutsShortFilesTheNEsThatItLeftOut) {
  storeAttributes("('.1', 0, 1, 1, 0), ('.2', 0, 0, 0, 0), ('.3', 0, 1, 1, 0), ('.4', 0, 1, 1, 0)");
  stopAt(".1");
  expectStartUp(Result::Partial, {72, Result::Partial, "2:NE .3,NE .4"});
  expectTimedRun({68, Result::Fail, "3:NE .1,NE .3,NE .4"}, {Result::Fail, 3, 3});
  EXPECT_THAT(devices->asked(), ElementsAre(".1"));

  // They stay due.
  PlatformServing::pretendStopping(false);
  devices->whenAsked = nullptr;
  // .1 is among the three although the start-up synchronised it: a start-up does not count as the
  // run of an NE's cycle.
  expectTimedRun({68, Result::Ok, "0:"}, {Result::Ok, 3, 0});
  EXPECT_THAT(devices->asked(), ElementsAre(".1", ".3", ".4"));
}

// The stop may come while an NE is mapped, before its synchronisation looks for it, or it may
// refuse the NE's work in the store.
TEST_P(Runs, AnNEThatAStopKeptFromItsSynchronisationStaysDue) {
  storeAttributes("('.1', 0, 1, 1, 0), ('.2', 0, 1, 1, 0)");
  const auto runAgain = [&] {
    PlatformServing::pretendStopping(false);
    host.inventory.whenMapped = nullptr;
    devices->whenAsked = nullptr;
    expectTimedRun({68, Result::Ok, "0:"}, {Result::Ok, 2, 0});
    EXPECT_THAT(devices->asked(), ElementsAre(".1", ".2"));
  };
  stopWhileMapping(".1");
  expectTimedRun({68, Result::Fail, "2:NE .1,NE .2"}, {Result::Fail, 2, 2});
  EXPECT_EQ(lastSynTime(".1"), 0);
  runAgain();

  PlatformServing::pretendStopping(false);
  stopWhileMapping(".1");
  expectStartUp(Result::Fail, {72, Result::Fail, "2:NE .1,NE .2"});
  EXPECT_THAT(devices->asked(), IsEmpty());

  PlatformServing::pretendStopping(false);
  host.inventory.whenMapped = nullptr;
  host.clock.advance(24h);
  devices->whenAsked = [](const std::string& fdn) {
    if (fdn == ".1") {
      ASSERT_TRUE(PlatformServing::refuseCalls());
    }
  };
  // Refused calls and the stopping flag are one state: the run ends at the NE that it was in.
  expectTimedRun({68, Result::Fail, "2:NE .2,NE .1"}, {Result::Fail, 2, 2});
  PlatformServing::begin();
  EXPECT_THAT(devices->asked(), ElementsAre(".1"));
  EXPECT_EQ(lastSynTime(".1"), TestClock::kStart);
  runAgain();
}

TEST_P(Runs, AClockThatThrowsEndsNoRun) {
  struct CannotTell : TestClock {
    std::chrono::milliseconds now() const override { throw std::runtime_error("no"); }
  };
  storeAttributes("('.1', 0, 1, 1, 0), ('.2', 0, 1, 1, 0)");
  // Pacing makes the run need the clock between NEs as well as for deciding what is due and for
  // the stamps. None of these may end it.
  changeSettings([](Settings& changed) { changed.nesSynchronisedPerSecond = 1; });
  setServerClock(std::make_shared<CannotTell>());
  expectTimedRun({68, Result::Ok, "0:"}, {Result::Ok, 2, 0});
  expectStartUp(Result::Ok, {72, Result::Ok, "0:"});
  EXPECT_THAT(devices->asked(), ElementsAre(".1", ".2", ".1", ".2"));
}

TEST_P(Runs, EveryRunThatBeganEnds) {
  struct FailsOnce : TestClock {
    explicit FailsOnce(int nth) : callsLeft(nth) {}
    std::chrono::milliseconds now() const override {
      // Counts on below zero, so exactly one call throws. The counter is mutable because now() is
      // const.
      if (--callsLeft == 0) throw std::runtime_error("no");
      return TestClock::now();
    }
    mutable std::atomic<int> callsLeft;
  };
  storeAttributes("('.1', 0, 1, 1, 0)");
  changeSettings([](Settings& changed) { changed.nesSynchronisedPerSecond = 1; });
  for (const int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    CNEAutoSynAttrMgr::destroy();
    setServerClock(std::make_shared<FailsOnce>(nth));
    expectTimedRun({68, Result::Ok, "0:"}, {Result::Ok, 1, 0});
    setServerClock(std::make_shared<FailsOnce>(nth));
    expectStartUp(Result::Ok, {72, Result::Ok, "0:"});
  }
  installHostServices(host.services());

  // The manager is made anew after the NE, and its first statement throws.
  CNEAutoSynAttrMgr::destroy();
  // Made before the trap is set, so that its own loading does not spring it. The device callback
  // then destroys it in mid-run.
  CNEAutoSynAttrMgr::instance();
  const BeforeStatement throws("tbl_ne_auto_syn_attr", 1, [] { throw std::runtime_error("no"); });
  devices->whenAsked = [](const std::string&) { CNEAutoSynAttrMgr::destroy(); };
  EXPECT_EQ(synchroniser().TimeAutoSyn(), Result::UnexpectedException);
  EXPECT_THAT(host.events.notifies.take(),
              ElementsAre(Notify{67, -1}, Notify{68, Result::UnexpectedException, "0:"}));
  EXPECT_TRUE(throws.happened());
}

// Returns once a pack put behind the work already queued has run. The future is taken before the
// promise moves into the pack, and the callback takes over the promise and frees it.
void awaitQueuedWork() {
  auto reached = std::make_unique<std::promise<void>>();
  const std::future<void> done = reached->get_future();
  auto pack = std::make_unique<CFMAsynMsgPack>();
  pack->setCall(
      [](void* promise) {
        std::unique_ptr<std::promise<void>>(static_cast<std::promise<void>*>(promise))->set_value();
        return Result::Ok;
      },
      std::move(reached));
  CFMTaskMgr::Instance()->PutMsg(std::move(pack));
  done.wait();
}

TEST_P(Runs, ARequestedStartUpRunsOnTheQueueAndOnlyTypeOneWaits) {
  storeAttributes("('.1', 0, 0, 1, 0)");
  std::vector<int32_t> delays;
  // Runs on the queue's thread. The test reads the delays only after awaitQueuedWork(), which also
  // keeps the captured locals alive long enough.
  devices->whenAsked = [&, caller = std::this_thread::get_id()](const std::string&) {
    EXPECT_NE(std::this_thread::get_id(), caller);
    delays.push_back(currentTime() - TestClock::kStart);
  };
  EXPECT_OK(synchroniser().SystemSyn(0));
  EXPECT_OK(synchroniser().SystemSyn(1));
  awaitQueuedWork();
  EXPECT_THAT(delays, ElementsAre(0, 3));
}

TEST_P(Runs, StoppingThePlatformWaitsForTheRunningStartUp) {
  changeSettings([](Settings& changed) { changed.synchroniseAtStart = true; });
  devices->active[".1"] = {alarmOn(".1")};
  std::promise<void> begun;
  devices->whenAsked = [&](const std::string&) {
    // A promise can be set only once, so this relies on the stop ending the run at .1, before a
    // second NE is asked.
    begun.set_value();
    while (CFMServiceFlag::instance()->getServiceStatus() != CFMServiceFlag::kStopping) {
      std::this_thread::yield();
    }
  };
  EXPECT_OK(synchroniser().SystemSyn(0));
  begun.get_future().wait();
  restart();
  EXPECT_THAT(activeAlarms(), ElementsAre(".1|1"));
  EXPECT_THAT(host.events.notifies.take(),
              ElementsAre(Notify{71, -1}, Notify{72, Result::Fail, "0:"}));
}

TEST(WorkQueue, APackThatNeverRanFreesItsParameter) {
  const auto witness = std::make_shared<int>();
  auto pack = std::make_unique<CFMAsynMsgPack>();
  // The parameter holds a second reference to the witness, so a count of 1 shows that it was freed
  // with the pack.
  pack->setCall([](void*) { return Result::Ok; }, std::make_unique<std::shared_ptr<int>>(witness));
  pack.reset();
  EXPECT_EQ(witness.use_count(), 1);
}

}  // namespace
}  // namespace Zovoru::test
