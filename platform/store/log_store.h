// What the alarm log and the event log have in common. A log holds nothing in memory, and is safe
// from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>

#include "platform/alarm/condition.h"
#include "platform/base/counter.h"
#include "platform/base/export.h"
#include "platform/base/replaceable.h"
#include "platform/base/text.h"
#include "platform/store/attribute.h"

namespace Zovoru {

namespace RecordTable {
struct Source;
}

// Says in which tables a log's records are. New records always go into the log's own table; a host
// that moves older ones into further tables of the same layout names them here.
class ZOVORU_PLATFORM_API LogTableStrategy {
 public:
  explicit LogTableStrategy(StringList tables) : m_tables(std::move(tables)) {}
  virtual ~LogTableStrategy() = default;

  // Appends the tables that may hold records of that time. By default, all of them.
  [[nodiscard]] virtual int32_t getLogTableNames(const TimeRange& range, StringList& tables) const;

 private:
  const StringList m_tables;
};

class ZOVORU_PLATFORM_API CAlarmOperatorBase {
 public:
  std::shared_ptr<const LogTableStrategy> getLogTableStrategy() const { return m_strategy.get(); }
  void setLogTableStrategy(std::shared_ptr<const LogTableStrategy> strategy);

  // Changes all the records in one transaction. CSNs that the log does not hold are filed under
  // RecordNotHeld, and after a failure every CSN is filed under its code. Returns the batch result.
  [[nodiscard]] int32_t setAlarmAttribute(const AlarmAttribute_t& request,
                                          FailedIds& failures) const;

  // Deletes the records that occurred before that time, a portion at a time so that other writers
  // get their turn. `deleted` counts those that went, also after a failure.
  [[nodiscard]] int32_t deleteRecordsBefore(int32_t utc, int64_t& deleted);

  // False while records are being deleted.
  bool IsDeleteStatusIdle() const { return m_deletions == 0; }

 protected:
  // Whether a read also covers the finished alarms that still stay in the current table.
  enum class Reach : uint8_t { OwnTables, WithFinishedCurrent };

  CAlarmOperatorBase(const char* table, int8_t category);
  ~CAlarmOperatorBase() = default;

  [[nodiscard]] int32_t readIndex(Reach reach, const SortKeys& sortKeys,
                                  const TargetConditionCode& condition, int32_t limit,
                                  std::deque<int32_t>& index) const;

  // Add the records in the order asked and file the other CSNs under RecordNotHeld, which is no
  // failure. A read that fails adds and files nothing.
  [[nodiscard]] int32_t read(Reach reach, const CsnList& csns, AlmRecordList& records,
                             FailedIds& failures) const;
  [[nodiscard]] int32_t read(Reach reach, const CsnList& csns, AlmRecordMap& records,
                             FailedIds& failures) const;

 private:
  using Sources = std::vector<RecordTable::Source>;

  [[nodiscard]] int32_t sourcesOf(Reach reach, const TimeRange& range, Sources& sources) const;
  [[nodiscard]] int32_t fetch(Reach reach, const CsnList& csns, AlmRecordMap& found) const;
  [[nodiscard]] int32_t changeComments(const AlarmAttribute_t& request,
                                       std::vector<int32_t>& changed) const;

  const int8_t m_category;
  Replaceable<const LogTableStrategy> m_strategy;
  std::atomic<int32_t> m_deletions = 0;
};

}  // namespace Zovoru
