// More threads than pooled connections, on all subjects at once.
#include <latch>
#include <thread>

#include "fm/batch_operation_buffers.h"
#include "fm/ne_synchronisation.h"
#include "fm/pre_attribute_buffers.h"
#include "fm/query_process.h"
#include "fm/query_task.h"
#include "fm/statistic.h"
#include "tests/system/fixture.h"

namespace Zovoru::test {
namespace {

using testing::AnyOf;

constexpr int32_t kThreadsPerJob = 3;
constexpr int32_t kRounds = 12;
constexpr uint32_t kSessions = 2;  // Fewer than threads, so that a clean hits windows in use.

uint32_t sessionOf(int32_t serial) { return 1 + serial % kSessions; }

void browse(int32_t serial) {
  using namespace LogCategory;
  const uint32_t session = sessionOf(serial);
  for (const char logType : {CurrentAlarms, HistoryAlarms, Events}) {
    int32_t count = 0;
    // A clean of the session on another thread may close the window while it is being opened.
    EXPECT_THAT(g_AlarmQueryTask->QueryAlm(TargetConditionCode(logType), session, logType,
                                           {{SortField::Level}}, 0, count),
                AnyOf(Result::Ok, Result::Cancelled));
    for (int32_t start = 0; start < count; start += 10) {
      AlmRecordList page;
      BufferInfo_t info;
      EXPECT_THAT(g_AlarmQueryTask->Query(start, 10, session, logType, page, info, kPatientUser),
                  AnyOf(Result::Ok, Result::NoSuchQuery));
    }
  }
}

void countAlarms(int32_t serial) {
  TargetConditionCode condition;
  condition.LogTypes = {LogCategory::CurrentAlarms, LogCategory::HistoryAlarms};
  StatRlt_t texts;
  EXPECT_THAT(
      CAlmStatistic::Instance()->Statistic(serial % 2, {.NEFDN = 1, .AlarmName = 2}, condition,
                                           texts, StatTextForm::Names, serial % 3),
      AnyOf(Result::Ok, Result::TooManyStatistics));
}

// As the pre-processor does.
void fetchRules(int32_t /*serial*/) {
  using namespace PreAttributeQuery;
  PreAttributeBufferMgr& buffers = *PreAttributeBufferMgr::instance();
  for (const int32_t type : {RedefineRules, ADMCRules, ShieldRules, NorthboundRules}) {
    int32_t handle = 0;
    int32_t count = 0;
    ASSERT_OK(buffers.queryBegin(type, handle, count));
    NameValueList page;
    EXPECT_OK(buffers.getData(handle, 0, count, page));
    EXPECT_THAT(page, SizeIs(count));
    EXPECT_OK(buffers.queryEnd(handle));
  }
}

void endSession(int32_t serial) {
  ClientOPInfo_t client = kAlice;
  client.SessionID = sessionOf(serial);
  EXPECT_THAT(CTCBuffMgr::Instance()->InitOperateBuff(client, {1, 2}, 1, 1, joined(serial)),
              AnyOf(Result::Ok, Result::Cancelled));
  browse(serial);
  AlmQueryProcess::instance()->processMessage(
      std::make_shared<SessionCleanMessage>(client.SessionID));
}

class ManyThreads : public SystemTest, public testing::WithParamInterface<Backend> {
 protected:
  using Job = void (*)(int32_t serial);

  static void runAtOnce(const std::vector<Job>& jobs) {
    std::latch ready(std::ssize(jobs) * kThreadsPerJob);
    std::vector<std::jthread> threads;
    for (const Job job : jobs) {
      for (int32_t thread = 0; thread < kThreadsPerJob; ++thread) {
        threads.emplace_back([&ready, job, thread] {
          ready.arrive_and_wait();
          for (int32_t round = 0; round < kRounds; ++round) job(round * kThreadsPerJob + thread);
        });
      }
    }
  }
};
ON_BOTH_DATABASES(ManyThreads);

TEST_P(ManyThreads, GetThroughAndLeaveMemoryAsTheDatabaseHasIt) {
  startWithStock(GetParam());
  // Only a deadlock uses this up, however slow the machine is.
  changeSettings([](Settings& changed) { changed.poolTimeOut = std::chrono::minutes(4); });
  restart();  // The threads also race for the first use of each manager.

  std::vector<Job> jobs{browse, countAlarms, fetchRules, endSession};
  for (const Subject& subject : allSubjects()) jobs.push_back(subject.work);
  runAtOnce(jobs);
  EXPECT_THAT(host.events.clientsGone.take(), SizeIs(kThreadsPerJob * kRounds));

  const Picture running = reported();
  restart();
  EXPECT_THAT(differences(reported(), running), IsEmpty());

  // The leak check at exit is to see a shutdown with queries open and background work under way.
  browse(0);
  EXPECT_OK(QzFMAlmSynOperatorWrapper::Instance()->SystemSyn(0));
}

}  // namespace
}  // namespace Zovoru::test
