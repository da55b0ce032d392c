// Statements that take a list of keys stay linear in its length, whatever the planner knows of the
// table. Autoanalyze sees the current alarms' table empty whenever the day's alarms have moved on.
#include <chrono>

#include "platform/store/current_alarms.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"

namespace Zovoru::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kAlarms = 20000;

class ListPlans : public DatabaseTest {};
ON_ONE_DATABASE(ListPlans, Backend::PostgreSQL);

template <class Work>
Clock::duration timed(Work work) {
  const auto start = Clock::now();
  work();
  return Clock::now() - start;
}

std::string arrayOf(const CsnList& numbers) {
  std::string text = "'{";
  for (const int32_t number : numbers) text += std::to_string(number) + ",";
  text.back() = '}';
  return text + "'::integer[]";
}

std::string seconds(Clock::duration duration) {
  return std::to_string(std::chrono::duration<double>(duration).count()) + " s";
}

TEST_P(ListPlans, ArchivingTakesAboutAsLongAsDeletingTheSameRowsByKey) {
  changeSettings([](Settings& changed) { changed.archiveAlarmsAtOnce = false; });
  const auto raiseAndArchive = [] {
    EXPECT_THAT(raiseAlarms(std::vector(kAlarms, finished(alarmOn(".1")))), SizeIs(kAlarms));
    return timed([] { EXPECT_OK(CurAlmMgr::instance()->archiveFinishedAlarms()); });
  };
  // The table keeps its pages, so the planner takes it for one without rows.
  raiseAndArchive();
  sql("analyze tbl_cur_alm");
  const auto archiving = raiseAndArchive();
  ASSERT_THAT(sql("select count(*) from tbl_alm_log"), ElementsAre(std::to_string(2 * kAlarms)));

  const std::string keys = arrayOf(csnRange(kAlarms + 1, 2 * kAlarms));
  const auto deleting =
      timed([&] { sql("delete from tbl_alm_log where LogId = any(" + keys + ")"); });
  EXPECT_THAT(sql("select count(*) from tbl_alm_log"), ElementsAre(std::to_string(kAlarms)));
  // A list that the planner cannot use as keys makes archiving take a thousand times as long. The
  // margin leaves room for a sanitizer, which slows the library and not the server.
  EXPECT_LT(archiving, 100 * deleting)
      << "archiving took " << seconds(archiving) << ", deleting " << seconds(deleting);
}

}  // namespace
}  // namespace Zovoru::test
