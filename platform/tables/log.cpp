/*
 * Keeps a table name and a capacity and counts the rows of that table. Init checks both arguments
 * before it stores either, and must come first, because the name is joined into the count
 * statement as text.
 */
#include "platform/tables/log.h"

#include "platform/sql/guard.h"
#include "platform/sql/tools.h"

namespace Zovoru {

int32_t CLog::GetCnt() const {
  int32_t count = 0;
  return GetCntFromDB(count) == Result::Ok ? count : -1;
}

int32_t CLog::GetCntFromDB(int32_t& count) const {
  return queryNumber("CLog::GetCntFromDB", "select count(*) from " + m_table, count);
}

int32_t CLog::Init(const std::string& table, int32_t capacity) {
  if (!CFMDBTools::isPlainName(table) || capacity < 0) return Result::InvalidInput;
  m_table = table;
  m_capacity = capacity;
  return Result::Ok;
}

}  // namespace Zovoru
