// Every combination of items against a count that is made here, record by record.
#include <algorithm>
#include <bitset>
#include <ctime>
#include <random>

#include "platform/store/current_alarms.h"
#include "platform/store/event_log.h"
#include "tests/statistic/fixture.h"

namespace Zovoru::test {
namespace {

constexpr ZoneOffset kZone{-5 * 3600, 3600};
constexpr int32_t kFirstOccurrence = 1703900000;  // Around a new year.

// Only an alarm kind needs the second number.
using Value = std::pair<int32_t, int32_t>;
using Axis = std::vector<Value>;

int32_t categoryOf(const AlmRecord_t& r) {
  return r.LogType == RecordType::Event ? 2 : r.isFinished() ? 3 : 1;
}

Value valueOf(int8_t item, const AlmRecord_t& r) {
  const std::time_t local = r.OccurUtc + kZone.standard + kZone.daylightSaving;
  std::tm time{};
  gmtime_r(&local, &time);
  const int32_t day = (time.tm_year + 1900) * 10000 + (time.tm_mon + 1) * 100 + time.tm_mday;
  const int32_t state = 1 + r.IsCleared + 2 * r.IsConfirmed;
  const std::array<int32_t, 12> numbers{r.NEFDNId, r.FDNId,      r.NEType,      r.AlarmInfo.NEType,
                                        r.Level,   r.Type,       categoryOf(r), state,
                                        day,       time.tm_hour, r.LinkFDNId,   r.LinkType};
  return {numbers[item - 1], item == StatItemId::AlarmName ? r.AlarmInfo.AlarmID : 0};
}

// By item id, from 1.
std::vector<Axis> axesOf(const StatItemRec_t& r) {
  const auto of = [](const auto& numbers) {
    Axis axis;
    for (const auto number : numbers) axis.emplace_back(number, 0);
    return axis;
  };
  Axis kinds;
  for (const AlarmInfo_t kind : r.lstAlmInfo) kinds.emplace_back(kind.NEType, kind.AlarmID);
  return {{},
          of(r.lstNE),
          of(r.lstFDN),
          of(r.lstNEType),
          kinds,
          of(r.lstAlarmLevel),
          of(r.lstAlarmType),
          of(r.lstCategory),
          of(r.lstStatus),
          of(r.lstDay),
          of(r.lstHour),
          of(r.lstLinkFDN),
          of(r.lstLinkType)};
}

StatItem_t requestFor(const StatItemIds& items) {
  std::array<int8_t, 13> p{};
  int8_t position = 0;
  for (const int8_t item : items) p[item] = ++position;
  return {p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12]};
}

std::vector<StatItemIds> allCombinations() {
  std::vector<StatItemIds> combinations;
  for (unsigned bits = 1; bits < 1U << 12U; ++bits) {
    StatItemIds items;
    for (int8_t item = 1; item <= 12; ++item) {
      if (std::bitset<12>(bits)[item - 1]) items.push_back(item);
    }
    if (items.size() <= 4) combinations.push_back(items);
  }
  return combinations;
}

bool has(const StatItemIds& items, int8_t item) { return std::ranges::count(items, item) > 0; }

class PlainCount : public StatisticTest {
 protected:
  // History alarms end up in three tables: two of the log, and the current one.
  void SetUp() override {
    StatisticTest::SetUp();
    host.clock.zone = kZone;
    addAlarms(300);
    splitAlarmLog("LogId % 2 = 0");
    changeSettings([](Settings& changed) { changed.archiveAlarmsAtOnce = false; });
    addAlarms(100);
    std::vector<AlmRecord_t> events = randomRecords(150);
    ASSERT_OK(CEventLogMgr::instance()->raiseEvents(events));
    m_stored.insert(m_stored.end(), events.begin(), events.end());
  }

  int32_t below(size_t limit) { return static_cast<int32_t>(m_random() % limit); }

  void expectPlainCount(const StatItemIds& items, int32_t topN) {
    SCOPED_TRACE(testing::PrintToString(std::vector<int>(items.begin(), items.end())));
    TargetConditionCode condition = inLogs({3, 1});
    if (!has(items, StatItemId::Status)) condition.LogTypes.push_back(2);
    condition.Levels = {1, 2, 4};
    // The range leaves out most of the first day and the last.
    condition.Time = {.Type = below(2) == 0 ? TimeType::Utc : TimeType::ServerLocal,
                      .Start = kFirstOccurrence + kSecondsPerDay - 3600,
                      .End = kFirstOccurrence + 3 * kSecondsPerDay + 3600};
    ASSERT_OK(run(requestFor(items), condition, topN));
    ASSERT_EQ(itemIds, items);

    std::vector<Axis> axes = axesOf(record);
    std::vector<const AlmRecord_t*> counted = matching(items, condition.Time);
    if (topN > 0) expectRanking(items.front(), axes[items.front()], topN, counted);
    ASSERT_EQ(record.lstData, matrixOf(items, axes, counted));
    if (topN > 0) std::ranges::sort(axes[items.front()]);
    ASSERT_EQ(axes, distinctValues(items, counted));
  }

 private:
  std::vector<AlmRecord_t> randomRecords(size_t count) {
    std::vector<AlmRecord_t> records(count);
    for (AlmRecord_t& r : records) {
      r.NE.FDN = ".1." + std::to_string(below(5));
      r.FDN = r.NE.FDN + "." + std::to_string(below(2));
      r.NEType = 10 + below(3);
      r.AlarmInfo = {20 + below(2), 1000 + below(3)};
      r.Level = static_cast<int8_t>(1 + below(4));
      r.Type = static_cast<int8_t>(1 + below(6));
      r.OccurUtc = kFirstOccurrence + below(4 * kSecondsPerDay);
      r.IsCleared = static_cast<int8_t>(below(3) > 0);
      r.IsConfirmed = static_cast<int8_t>(below(3) > 0);
      r.SpecialAlarmStatus = below(10) == 0;
      if (below(3) > 0) r.LinkFDN = ".9." + std::to_string(below(4));
      if (below(3) > 0) r.LinkType = below(3);
    }
    return records;
  }

  void addAlarms(size_t count) {
    std::vector<AlmRecord_t> alarms = randomRecords(count);
    ASSERT_OK(CurAlmMgr::instance()->raiseAlarms(alarms));
    m_stored.insert(m_stored.end(), alarms.begin(), alarms.end());
  }

  std::vector<const AlmRecord_t*> matching(const StatItemIds& items, const TimeRange& range) const {
    std::vector<const AlmRecord_t*> found;
    for (const AlmRecord_t& r : m_stored) {
      const int32_t local = r.OccurUtc + kZone.standard + kZone.daylightSaving;
      const int32_t time = range.Type == TimeType::ServerLocal ? local : r.OccurUtc;
      if (time < range.Start || time > range.End) continue;
      if (r.Level == 3 || r.SpecialAlarmStatus != 0) continue;
      if (has(items, StatItemId::Status) && r.LogType == RecordType::Event) continue;
      if (has(items, StatItemId::LinkFDN) && r.LinkFDN.empty()) continue;
      if (has(items, StatItemId::LinkType) && r.LinkType == kNoLink) continue;
      found.push_back(&r);
    }
    return found;
  }

  // Accepts any choice among equal totals, and drops the records of the values that lost.
  static void expectRanking(int8_t item, const Axis& ranked, size_t topN,
                            std::vector<const AlmRecord_t*>& counted) {
    std::map<Value, int32_t> totals;
    for (const AlmRecord_t* r : counted) ++totals[valueOf(item, *r)];
    std::vector<int32_t> largest;
    for (const auto& [value, total] : totals) largest.push_back(total);
    std::ranges::sort(largest, std::greater());
    largest.resize(std::min(topN, largest.size()));

    std::vector<int32_t> given;
    for (const Value& value : ranked) given.push_back(totals[value]);
    EXPECT_EQ(given, largest);
    std::erase_if(counted, [&](auto* r) { return !std::ranges::count(ranked, valueOf(item, *r)); });
  }

  static std::vector<int32_t> matrixOf(const StatItemIds& items, const std::vector<Axis>& axes,
                                       const std::vector<const AlmRecord_t*>& counted) {
    size_t size = 1;
    for (const int8_t item : items) size *= axes[item].size();
    std::vector<int32_t> cells(size);
    for (const AlmRecord_t* r : counted) {
      size_t cell = 0;
      size_t stride = size;
      for (const int8_t item : items) {
        stride /= axes[item].size();
        cell += stride * (std::ranges::find(axes[item], valueOf(item, *r)) - axes[item].begin());
      }
      ++cells.at(cell);
    }
    return cells;
  }

  static std::vector<Axis> distinctValues(const StatItemIds& items,
                                          const std::vector<const AlmRecord_t*>& counted) {
    std::vector<Axis> axes(13);
    for (const int8_t item : items) {
      std::set<Value> values;
      for (const AlmRecord_t* r : counted) values.insert(valueOf(item, *r));
      axes[item].assign(values.begin(), values.end());
    }
    return axes;
  }

  std::mt19937 m_random{2024};
  std::vector<AlmRecord_t> m_stored;
};
ON_BOTH_DATABASES(PlainCount);

TEST_P(PlainCount, EqualsEveryStatisticOfUpToFourItems) {
  for (const StatItemIds& items : allCombinations()) {
    ASSERT_NO_FATAL_FAILURE(expectPlainCount(items, 0));
  }
}

TEST_P(PlainCount, EqualsEveryTopNStatisticOfUpToFourItems) {
  for (StatItemIds items : allCombinations()) {
    std::ranges::rotate(items, std::next(items.begin(), below(items.size())));
    ASSERT_NO_FATAL_FAILURE(expectPlainCount(items, 1 + below(6)));
  }
}

}  // namespace
}  // namespace Zovoru::test
