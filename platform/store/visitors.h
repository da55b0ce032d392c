// Ways to look at current alarms without copying them all. They run while the store is locked for
// reading, so they must not call it.
#pragma once

#include <cstdint>

#include "platform/alarm/record.h"

namespace Zovoru {

class AlarmFilter {
 public:
  virtual ~AlarmFilter() = default;
  virtual bool isMatch(const AlmRecord_t& record) const = 0;
};

class AlarmVisitor {
 public:
  explicit AlarmVisitor(CsnList& notFound) : m_notFound(notFound) {}
  virtual ~AlarmVisitor() = default;

  virtual void visit(const AlmRecord_t& record) = 0;
  void miss(int32_t csn) { m_notFound.push_back(csn); }

 private:
  CsnList& m_notFound;
};

class AlarmForLstVisitor : public AlarmVisitor {
 public:
  AlarmForLstVisitor(AlmRecordList& records, CsnList& notFound)
      : AlarmVisitor(notFound), m_records(records) {}

  void visit(const AlmRecord_t& record) override { m_records.push_back(record); }

 private:
  AlmRecordList& m_records;
};

class AlarmForMapVisitor : public AlarmVisitor {
 public:
  AlarmForMapVisitor(AlmRecordMap& records, CsnList& notFound)
      : AlarmVisitor(notFound), m_records(records) {}

  void visit(const AlmRecord_t& record) override {
    m_records.insert_or_assign(m_records.end(), record.LogId, record);
  }

 private:
  AlmRecordMap& m_records;
};

}  // namespace Zovoru
