// The platform serves calls from its start until its stop, and only in the process that started it.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include "fm/ne_synchronisation.h"
#include "fm/shield_rule_manager.h"
#include "platform/alarm/rule_text.h"
#include "platform/base/service_flag.h"
#include "platform/host/work_queue.h"
#include "platform/sql/guard.h"
#include "platform/sql/pool.h"
#include "platform/store/current_alarms.h"
#include "tests/support/fixtures.h"
#include "tests/support/processes.h"
#include "tests/support/records.h"
#include "tests/support/trace_seam.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;

int32_t raise(const std::string& ne) {
  std::vector<AlmRecord_t> alarms{alarmOn(ne)};
  return CurAlmMgr::instance()->raiseAlarms(alarms);
}

int32_t countAlarms() {
  int32_t count = -1;
  const int32_t result = queryNumber("countAlarms", "select count(*) from tbl_cur_alm", count);
  return result == Result::Ok ? count : result;
}

int64_t alarmsIn(const std::string& database) {
  SAConnection tool(database, 30s);
  return selectNumber(tool, "select count(*) from tbl_cur_alm");
}

class Lifecycle : public DatabaseTest {
 protected:
  std::string database() const { return settings()->database; }
};
ON_BOTH_DATABASES(Lifecycle);

// A straggler after the stop neither opens the database again nor takes the claim back, and the
// next start uses its own settings.
TEST_P(Lifecycle, CallsAfterTheStopOpenNothingAndTheNextStartUsesItsOwnDatabase) {
  const std::string first = database();
  ASSERT_OK(raise(".1"));
  stopPlatform();
  installHostServices(host.services());

  EXPECT_EQ(raise(".2"), Result::NotRunning);
  EXPECT_EQ(countAlarms(), Result::NotRunning);
  AlmRecordList alarms;
  FailedIds failures;
  EXPECT_EQ(CurAlmMgr::instance()->getAlarmByIndex({1}, alarms, failures), Result::NotRunning);
  EXPECT_THAT(alarms, IsEmpty());
  EXPECT_THAT(host.traces.take(), Contains(HasSubstr("the platform is not running")));

  ChildPlatform second(first, /*hold=*/false);
  EXPECT_OK(second.result());
  second.release();

  const TemporaryDatabase other(GetParam());
  ASSERT_OK(startPlatform({.database = other.setting()}, host.services()));
  EXPECT_OK(raise(".3"));
  EXPECT_EQ(countAlarms(), 1);
  EXPECT_EQ(alarmsIn(first), 1);
  EXPECT_EQ(alarmsIn(other.setting()), 1);
  stopPlatform();
}

// A start while the platform runs stops it first, so that the new settings hold.
TEST_P(Lifecycle, ASecondStartUsesItsOwnDatabase) {
  const std::string first = database();
  const TemporaryDatabase other(GetParam());
  ASSERT_OK(startPlatform({.database = other.setting()}, host.services()));
  EXPECT_OK(raise(".1"));
  EXPECT_EQ(alarmsIn(first), 0);
  EXPECT_EQ(alarmsIn(other.setting()), 1);
  stopPlatform();
}

// Pauses the first statement that contains `part`, inside its transaction, until it is let go.
class PausedStatement {
 public:
  explicit PausedStatement(const std::string& part)
      : m_observer(part, 1, [this] {
          m_reached.count_down();
          m_letGo.wait();
        }) {}

  void awaitReached() { m_reached.wait(); }
  void letGo() { m_letGo.count_down(); }

 private:
  std::latch m_reached{1};
  std::latch m_letGo{1};
  BeforeStatement m_observer;
};

int32_t addShieldRule() {
  QzFMAlarmShieldAttrList rules{{0, readRuleText("LEVEL=1")}};
  uint32_t failed = 0;
  return QzFMAlarmShieldManager::instance()->addAlarmShieldAttr(rules, {"owner"}, failed);
}

size_t shieldRulesHeld() {
  NameValueList held;
  QzFMAlarmShieldManager::instance()->queryAlarmShieldNameValue(held);
  return held.size();
}

struct ChangeUnderWay {
  const char* name;
  const char* statement;  // Where the change is paused.
  int32_t (*change)();
  size_t (*stored)();
};

const ChangeUnderWay kChangesUnderWay[] = {
    {"raiseAlarms", "insert into tbl_cur_alm", [] { return raise(".1"); },
     [] { return static_cast<size_t>(countAlarms()); }},
    {"addAlarmShieldAttr", "insert into tbl_func_rule_relation", addShieldRule, shieldRulesHeld},
};

// The stop refuses new calls, lets those under way finish, and only then puts the managers aside.
TEST_P(Lifecycle, StopWaitsForTheCallsUnderWayAndRefusesNewOnes) {
  for (const ChangeUnderWay& under : kChangesUnderWay) {
    SCOPED_TRACE(under.name);
    PausedStatement paused(under.statement);
    std::future<int32_t> changing = std::async(std::launch::async, under.change);
    paused.awaitReached();

    std::atomic<bool> stopped = false;
    std::jthread stopper([&] {
      stopPlatform();
      stopped = true;
    });
    // Once new calls are refused, the stop is under way.
    while (countAlarms() != Result::NotRunning && !stopped) std::this_thread::yield();
    EXPECT_FALSE(stopped) << "the stop did not wait for the change under way";
    for (const ChangeUnderWay& other : kChangesUnderWay) {
      if (&other != &under) {
        EXPECT_EQ(other.change(), Result::NotRunning) << other.name;
      }
    }
    paused.letGo();
    stopper.join();

    EXPECT_OK(changing.get());
    for (const ChangeUnderWay& late : kChangesUnderWay) {
      EXPECT_EQ(late.change(), Result::NotRunning) << late.name;
    }
    ASSERT_OK(startPlatform(*settings(), host.services()));
    EXPECT_EQ(under.stored(), 1U);
  }
}

// The host's sink holds the first name-value notice until the test lets it go.
struct HeldNotice : RecordingEvents {
  std::latch reached{1};
  std::latch letGo{1};
  std::atomic<bool> holding = true;

  int32_t onNameValueEvent(const NameValueEvent& event) override {
    if (holding.exchange(false)) {
      reached.count_down();
      letGo.wait();
    }
    return RecordingEvents::onNameValueEvent(event);
  }
};

// A change is under way until its notice to the host has returned, long after its commit: the stop
// waits for it, and so a start right after the stop deletes nothing that the change still uses.
TEST_P(Lifecycle, StopWaitsForANoticeThatIsInTheHostsHands) {
  const auto held = std::make_shared<HeldNotice>();
  std::atomic<bool> stopWaits = false;
  const auto seam = std::make_shared<TraceSeam>("stopPlatform waits for 1 calls under way",
                                                [&] { stopWaits = true; });
  HostServices services = host.services();
  services.events = held;
  services.traceLogger = std::make_shared<spdlog::logger>("seam", seam);
  ASSERT_OK(startPlatform(*settings(), services));
  setTraceLevel(TraceLevel::Info);

  std::future<int32_t> adding = std::async(std::launch::async, addShieldRule);
  held->reached.wait();
  std::atomic<bool> stopped = false;
  std::jthread stopper([&] {
    stopPlatform();
    stopped = true;
  });
  while (!stopWaits && !stopped) std::this_thread::yield();
  EXPECT_FALSE(stopped) << "the stop returned while the host held the notice";
  EXPECT_EQ(CFMServiceFlag::instance()->getServiceStatus(), CFMServiceFlag::kStopping);
  // What a host does once the stop has returned, while the notice is still held.
  if (stopped) {
    EXPECT_OK(startPlatform(*settings(), host.services()));
  }
  held->letGo.count_down();
  stopper.join();
  EXPECT_OK(adding.get());

  ASSERT_OK(startPlatform(*settings(), host.services()));
  EXPECT_EQ(CFMServiceFlag::instance()->getServiceStatus(), CFMServiceFlag::kRunning);
  EXPECT_EQ(shieldRulesHeld(), 1U);
  EXPECT_THAT(held->nameValues.take(), SizeIs(1));
}

// A host that stops from inside a call, here a statement of it, neither waits for itself nor has
// the call's manager deleted under it.
TEST_P(Lifecycle, StopFromInsideACallEndsItFirst) {
  const BeforeStatement stopHere("insert into tbl_cur_alm", 1, [] { stopPlatform(); });
  const int32_t result = raise(".1");
  EXPECT_EQ(raise(".2"), Result::NotRunning);
  ASSERT_OK(startPlatform(*settings(), host.services()));
  EXPECT_EQ(countAlarms(), result == Result::Ok ? 1 : 0);
}

// A service of the host that stops the platform is inside a call: the stop does not wait for it,
// and the change that sent the notice keeps what it committed.
TEST_P(Lifecycle, StopFromTheHostsOwnService) {
  struct StoppingSink : RecordingEvents {
    int32_t onNameValueEvent(const NameValueEvent& event) override {
      stopPlatform();
      return RecordingEvents::onNameValueEvent(event);
    }
  };
  HostServices services = host.services();
  services.events = std::make_shared<StoppingSink>();
  ASSERT_OK(startPlatform(*settings(), services));
  EXPECT_OK(addShieldRule());
  EXPECT_EQ(addShieldRule(), Result::NotRunning);
  ASSERT_OK(startPlatform(*settings(), host.services()));
  EXPECT_EQ(shieldRulesHeld(), 1U);
}

// Work that a stop finds on the queue's thread may stop the platform itself.
TEST_P(Lifecycle, StopFromTheQueuesOwnWork) {
  auto reached = std::make_unique<std::promise<void>>();
  const std::future<void> done = reached->get_future();
  auto pack = std::make_unique<CFMAsynMsgPack>();
  pack->setCall(
      [](void* promise) {
        stopPlatform();
        std::unique_ptr<std::promise<void>>(static_cast<std::promise<void>*>(promise))->set_value();
        return Result::Ok;
      },
      std::move(reached));
  CFMTaskMgr::Instance()->PutMsg(std::move(pack));
  done.wait();
  EXPECT_EQ(raise(".1"), Result::NotRunning);
  ASSERT_OK(startPlatform(*settings(), host.services()));
  EXPECT_OK(raise(".1"));
}

// A child forked while the platform runs may use none of it, and leaves all of it to its parent.
TEST_P(Lifecycle, AForkedChildTouchesNothingOfItsParents) {
  ASSERT_OK(raise(".1"));
  CFMTaskMgr::Instance();  // A thread that the child does not have.
  const pid_t child = fork();
  if (child == 0) {
    alarm(20);  // A stop that hangs ends the child.
    const bool refused =
        raise(".2") == Result::OtherProcess && countAlarms() == Result::OtherProcess &&
        QzFMAlmSynOperatorWrapper::Instance()->SystemSyn(0) == Result::OtherProcess &&
        startPlatform(*settings(), {}) == Result::OtherProcess;
    stopPlatform();
    CDBMaintain::instance()->Close();
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  // The parent's connections and claim are as they were.
  EXPECT_OK(raise(".3"));
  EXPECT_EQ(countAlarms(), 2);
  ChildPlatform second(database(), /*hold=*/false);
  EXPECT_EQ(second.result(), Result::NoConnection);
  second.release();
}

}  // namespace
}  // namespace Zovoru::test
