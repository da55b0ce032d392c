/*
 * Runs the scheduled synchronisation of NEs against scripted devices and a scripted inventory, on
 * both databases. Tests start a run by task id and then compare its result code with what it left
 * behind: the progress under that id, the notices to the host, the devices asked and the alarms
 * stored. SetUp hands them a singleton without progress that has been through Init. The later
 * tests turn to the sweep of alarms whose NE has vanished, and to names that are not UTF-8.
 */
#include "fm/ne_synchronisation_task.h"
#include "tests/sync/network.h"

namespace Zovoru::test {
namespace {

using Notify = NotifyMessage;

const ProductTaskInfo kSucceeded{
    .Percentage = 100, .State = TaskState::Succeeded, .ResultText = "All NEs were synchronised."};
const ProductTaskInfo kFailed{
    .Percentage = 100, .State = TaskState::Failed, .ResultText = "The synchronisation failed."};

class SynTask : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    // Progress is kept by task id and the tests reuse the same low ids, so what is held goes
    // before the task is set up.
    task().cleanup();
    ASSERT_OK(task().Init(timer, flag, info));
  }

  static QzFMAutoNESyncTaskImpl& task() { return *QzFMAutoNESyncTaskImpl::instance(); }

  static int32_t run(int32_t taskId, const std::string& parameters = "") {
    return task().startTask(taskId, {.Parameters = parameters});
  }

  static ProductTaskInfo progressOf(int32_t taskId) {
    // An id without progress is no error: getTaskInfo succeeds and this default value comes back.
    ProductTaskInfo progress;
    EXPECT_OK(task().getTaskInfo(taskId, progress));
    return progress;
  }

  TimerParam timer{.StartTime = 7200};
  TaskFlag flag{1};
  tagTaskInfo info;
};
ON_BOTH_DATABASES(SynTask);

TEST_P(SynTask, OnlyTheDailyRunNeedsNoInit) {
  EXPECT_EQ(timer, (TimerParam{"AutoNESyncTask", 7200, 1, 1}));
  EXPECT_EQ(info.Period, 86400);

  // The new instance has not been through Init. Run 5 fails before it asks a device, so .2 is
  // asked once, by the daily run, and neither leaves progress.
  QzFMAutoNESyncTaskImpl::destroy();
  storeAttributes("('.2', 0, 1, 0, 0)");
  EXPECT_EQ(run(5), Result::Fail);
  EXPECT_OK(run(kDailyRun));
  EXPECT_THAT(devices->asked(), ElementsAre(".2"));
  EXPECT_EQ(progressOf(5), ProductTaskInfo{});
  EXPECT_EQ(progressOf(kDailyRun), ProductTaskInfo{});
}

TEST_P(SynTask, ALaterInitKeepsTheFirstTexts) {
  struct Renamed : Catalogue {
    std::optional<std::string> find(const std::string& /*key*/,
                                    const std::string& /*item*/) const override {
      return "renamed";
    }
  };
  HostServices services = host.services();
  services.catalogue = std::make_shared<Renamed>();
  installHostServices(services);
  ASSERT_OK(task().Init(timer, flag, info));

  const auto textOf = [](int32_t code) {
    // Filled beforehand, so that the empty text expected for NEAlreadySynchronising proves that a
    // code without a text clears the string.
    std::string text = "left over";
    task().getErrorInfo(code, text);
    return text;
  };
  EXPECT_EQ(textOf(Result::Ok), kSucceeded.ResultText);
  EXPECT_EQ(textOf(QzFMAutoNESyncTaskImpl::kSuccessSuffix), ":Succeeded;\n");
  EXPECT_EQ(textOf(Result::NEAlreadySynchronising), "");
}

TEST_P(SynTask, AScheduledRunReportsItsProgress) {
  std::vector<int32_t> percentages;
  devices->whenAsked = [&](const std::string&) {
    EXPECT_EQ(progressOf(5).State, TaskState::Running);
    percentages.push_back(progressOf(5).Percentage);
  };
  EXPECT_OK(run(5, "Other=x|"));
  // No NEFDN is given, so the run takes the whole inventory. The percentage counts the NEs done
  // before the current one: the third of four is asked at 2 * 100 / 4 = 50, and 100 comes only
  // with the end.
  EXPECT_THAT(percentages, ElementsAre(0, 25, 50, 75));
  EXPECT_EQ(progressOf(5), kSucceeded);
  EXPECT_THAT(host.events.notifies.take(), ElementsAre(Notify{67, -1}, Notify{68, Result::Ok}));

  devices->answers[".1"] = kBroken;
  host.inventory.nes->push_back(".a,b");
  // Commas separate the names, so a name that holds one has to be encoded; plain, .a,b would read
  // as two NEs.
  EXPECT_EQ(run(5, "NEFDN=" + EncodeString(".a,b") + ",.1"), Result::Partial);
  EXPECT_EQ(progressOf(5).State, TaskState::PartlyFailed);
  EXPECT_EQ(progressOf(5).ResultText, "NE .a,b:Succeeded;\nNE .1:Failed;\n");
  EXPECT_THAT(host.events.notifies.take(), Contains(Notify{68, Result::Partial, "1:NE .1"}));

  task().cleanup();
  EXPECT_EQ(progressOf(5), ProductTaskInfo{});
}

TEST_P(SynTask, ARunWithoutSuccessClosesAsFailed) {
  devices->answers = {{".1", kBusy}, {".2", kBusy}};
  EXPECT_EQ(run(1, "NEFDN=.1,.2|"), Result::NEAlreadySynchronising);
  EXPECT_THAT(host.events.notifies.take(),
              Contains(Notify{68, Result::NEAlreadySynchronising, "2:NE .1,NE .2"}));

  // Neither run gets as far as a notice, this one for want of the = after NEFDN, the next because
  // the inventory gives no list. Both still record a failed progress, which the loop at the end
  // checks.
  EXPECT_EQ(run(2, "NEFDN .3"), Result::Fail);
  host.inventory.nes.reset();
  EXPECT_EQ(run(3), Result::Fail);
  EXPECT_THAT(host.events.notifies.take(), IsEmpty());

  devices->answers = {{".3", kBusy}, {".4", kBusy}};
  EXPECT_EQ(run(4, "NEFDN=.3,.4|"), Result::NEAlreadySynchronising);
  devices->answers.clear();

  stopAt(".3");
  EXPECT_EQ(run(5, "NEFDN=.3,.4|"), Result::Fail);
  // take() also returns the notices of run 4, hence back(). The text counts no failed NE, yet the
  // stopped run closes as Fail.
  EXPECT_EQ(host.events.notifies.take().back(), (Notify{68, Result::Fail, "0:"}));
  for (int32_t taskId = 1; taskId <= 5; ++taskId) EXPECT_EQ(progressOf(taskId), kFailed) << taskId;
}

TEST_P(SynTask, OverlappingRunsKeepTheirOwnProgress) {
  devices->answers[".4"] = kBroken;
  devices->whenAsked = [&](const std::string& fdn) {
    if (fdn == ".1") {
      // Starting run 2 from inside run 1 overlaps them without threads. Asking .4 calls this
      // function again, but that name matches neither branch, so the nesting ends there.
      EXPECT_EQ(run(2, "NEFDN=.4|"), Result::Fail);
    } else if (fdn == ".2") {
      EXPECT_EQ(progressOf(1), (ProductTaskInfo{.Percentage = 50, .State = TaskState::Running}));
    }
  };
  EXPECT_OK(run(1, "NEFDN=.1,.2|"));
  EXPECT_EQ(progressOf(1), kSucceeded);
  EXPECT_EQ(progressOf(2), kFailed);
}

TEST_P(SynTask, EveryRunDeletesTheAlarmsOfVanishedNEsUnlessInDoubt) {
  host.inventory.oidPrefix = "oid";
  raiseAlarms({alarmOn(".0"), alarmOn(".1"), alarmOn(".9", 1), alarmOn(".9", 2)});
  // An inventory that gives no list, and then one that cannot map .1, each hold back the whole
  // sweep. Even the alarms of .9 stay, so all four are left.
  const auto nes = std::exchange(host.inventory.nes, std::nullopt);
  task().synUnknowNEAlarms();
  host.inventory.nes = nes;
  host.inventory.unmappable = {".1"};
  task().synUnknowNEAlarms();
  EXPECT_THAT(activeAlarms(), SizeIs(4));

  host.inventory.unmappable.clear();
  EXPECT_EQ(run(kDailyRun), Result::NothingToSynchronise);
  EXPECT_THAT(activeAlarms(), ElementsAre("oid.0|1", "oid.1|1"));
  std::set<std::string> withAlarms;
  EXPECT_OK(CurAlmMgr::instance()->getAllNEInAlmList(withAlarms));
  EXPECT_THAT(withAlarms, ElementsAre("oid.0", "oid.1"));
}

TEST_P(SynTask, NEsWhoseNamesAreNotUtf8KeepTheirOwnAlarmsFromRunToRun) {
  host.inventory.oidPrefix = "oid";
  const std::string e9 = ".Caf\xe9";
  const std::string e8 = ".Caf\xe8";
  host.inventory.nes->insert(host.inventory.nes->end(), {e9, e8});
  devices->active[e9] = {alarmOn(e9, 1)};
  devices->active[e8] = {alarmOn(e8, 2)};
  EXPECT_OK(synchronise("oid" + e9));
  // A client names an NE as the listings show it.
  FailedNEs failures;
  EXPECT_OK(synchroniser().CheckNeAlm(kAlice, {"oid.Caf\uFFFFE8"}, failures));
  EXPECT_THAT(devices->asked(), ElementsAre(e9, e8));
  const auto both = UnorderedElementsAre("oid.Caf\uFFFFE9|1", "oid.Caf\uFFFFE8|2");
  EXPECT_THAT(activeAlarms(), both);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(run(kDailyRun), Result::NothingToSynchronise);
    EXPECT_THAT(activeAlarms(), both);
    restart();
  }
  host.mediation.batches.take();
  EXPECT_OK(synchronise("oid" + e9));
  EXPECT_OK(synchronise("oid" + e8));
  EXPECT_THAT(host.mediation.batches.take(), IsEmpty());

  // Each NE's synchronisation and deletion concerns its own alarms alone.
  devices->active[e9].clear();
  EXPECT_OK(synchronise("oid" + e9));
  EXPECT_THAT(activeAlarms(), ElementsAre("oid.Caf\uFFFFE8|2"));
  host.inventory.nes->remove(e8);
  raiseAlarms({alarmOn(e9, 3)});
  task().synUnknowNEAlarms();
  EXPECT_THAT(activeAlarms(), ElementsAre("oid.Caf\uFFFFE9|3"));
}

TEST_P(SynTask, AnNEThatAnEarlierVersionStoredWithU_FFFDIsReplacedByItsOwnName) {
  // That version stored ".Caf\xe9" and ".Caf\xe8" both so.
  host.inventory.nes->push_back(".Caf\uFFFD");
  raiseAlarms({alarmOn(".Caf\uFFFD", 1)});
  host.inventory.nes->back() = ".Caf\xe9";
  devices->active[".Caf\xe9"] = {alarmOn(".Caf\xe9", 1)};
  host.mediation.batches.take();
  // The first round replaces the old alarm and the second must find nothing to do, so both
  // together send a single batch of one alarm.
  for (int round = 0; round < 2; ++round) {
    EXPECT_OK(synchronise(".Caf\xe9"));
    EXPECT_THAT(activeAlarms(), ElementsAre(".Caf\uFFFFE9|1"));
    task().synUnknowNEAlarms();
    EXPECT_THAT(activeAlarms(), ElementsAre(".Caf\uFFFFE9|1"));
  }
  EXPECT_THAT(host.mediation.batches.take(), ElementsAre(SizeIs(1)));

  // An NE of that name keeps its own.
  host.inventory.nes->push_back(".Caf\uFFFD");
  raiseAlarms({alarmOn(".Caf\uFFFD", 2)});
  EXPECT_OK(synchronise(".Caf\xe9"));
  EXPECT_THAT(activeAlarms(), UnorderedElementsAre(".Caf\uFFFD|2", ".Caf\uFFFFE9|1"));
}

// A name that holds U+FFFF may be the stored form of another. The inventory's own comes first.
TEST_P(SynTask, AnNEWhoseNameHoldsU_FFFFIsTakenByItsOwnNameFirst) {
  const std::string e9 = ".Caf\xe9";
  const std::string own = ".Caf\uFFFFE9";  // Also the stored form of the other.
  // Storing a name that already holds U+FFFF changes it again, which keeps this NE apart from e9
  // in the tables.
  const std::string ownStored = toStoredName(own);
  host.inventory.nes->push_back(e9);
  devices->active[e9] = {alarmOn(e9, 1)};
  devices->active[own] = {alarmOn(own, 2)};
  // While the inventory has no NE of that name, it names the other.
  EXPECT_OK(synchronise(own));
  host.inventory.nes->push_back(own);
  EXPECT_OK(synchronise(own));
  EXPECT_THAT(devices->asked(), ElementsAre(e9, own));
  EXPECT_THAT(activeAlarms(), UnorderedElementsAre(own + "|1", ownStored + "|2"));

  // The row under own belongs to e9, the one under ownStored to the NE named own. Their last
  // values differ, so needInteruptSyn shows which row it read: first the one with 1, then, once
  // delMO has taken that row, the one with 0.
  storeAttributes("('" + own + "', 0, 1, 0, 0), ('" + ownStored + "', 0, 1, 0, 1)");
  CNEAutoSynAttrMgr::destroy();
  EXPECT_OK(CNEAutoSynAttrMgr::instance()->needInteruptSyn(own));
  EXPECT_OK(CNEAutoSynAttrMgr::instance()->delMO(own));
  EXPECT_EQ(CNEAutoSynAttrMgr::instance()->needInteruptSyn(own), Result::SynchronisationNotNeeded);
  EXPECT_EQ(lastSynTime(ownStored), -1);
  EXPECT_EQ(lastSynTime(own), 0);
  bool deletedAny = false;
  EXPECT_OK(CurAlmMgr::instance()->delNEAlarms(own, deletedAny));
  EXPECT_THAT(activeAlarms(), ElementsAre(own + "|1"));
  // Once nothing stands under its own name, the other reading counts.
  EXPECT_OK(CNEAutoSynAttrMgr::instance()->delMO(own));
  EXPECT_EQ(lastSynTime(own), -1);
  EXPECT_OK(CurAlmMgr::instance()->delNEAlarms(own, deletedAny));
  EXPECT_THAT(activeAlarms(), IsEmpty());
}

TEST_P(SynTask, AnNEThatIsCreatedDuringTheSweepKeepsItsAlarms) {
  struct OutOfDateAtOnce : NEInventory {
    std::optional<StringList> allNEs() const override {
      // The alarm of .5 arrives while the inventory is answering, and the empty list is a valid
      // answer, unlike no list. It survives only if the sweep noted which NEs have alarms before
      // it asked; in the other order .5 would look vanished.
      raiseAlarms({alarmOn(".5")});
      return StringList{};
    }
  };
  HostServices services = host.services();
  services.inventory = std::make_shared<OutOfDateAtOnce>();
  installHostServices(services);
  task().synUnknowNEAlarms();
  EXPECT_THAT(activeAlarms(), ElementsAre(".5|1"));
}

}  // namespace
}  // namespace Zovoru::test
