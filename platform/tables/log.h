// The base of a manager that keeps its entries in one table with a capacity. Init must not overlap
// other calls; the rest is safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CLog {
 public:
  CLog() = default;
  CLog(const CLog&) = default;
  CLog& operator=(const CLog&) = default;
  virtual ~CLog() = default;

  // The number of entries, or -1 when it cannot be read.
  virtual int32_t GetCnt() const;
  [[nodiscard]] virtual int32_t GetCntFromDB(int32_t& count) const;

  // InvalidInput, with nothing changed, unless the name is one that can stand in a statement.
  [[nodiscard]] int32_t Init(const std::string& table, int32_t capacity);

  const std::string& tableName() const { return m_table; }
  int32_t capacity() const { return m_capacity; }

 private:
  std::string m_table;
  int32_t m_capacity = 0;
};

}  // namespace Zovoru
