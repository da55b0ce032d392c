// All that differs between the twelve items of a statistic. The table never changes.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "fm/statistic_types.h"

namespace Zovoru::Statistics {

// A field of the select statement.
struct Field {
  enum class Kind : uint8_t { Column, StateFlag, Category, Day, Hour };

  Kind kind;
  const char* column = nullptr;  // Of a Column or a StateFlag.
};

// What an item's fields gave in one row.
using Columns = std::span<const int32_t>;

// How an item's values are read, where they are kept and how they are spelled.
template <class Value>
struct Values {
  Value (*read)(Columns);
  std::set<Value> StatItemRec_Set::*collected;
  std::vector<Value> StatItemRec_t::*listed;
  std::function<std::string(Value)> asNumber;
  std::function<std::string(Value)> asName;
};

struct Item {
  int8_t id;
  int8_t StatItem_t::*selector;
  std::vector<Field> fields;
  std::variant<Values<int32_t>, Values<int8_t>, Values<AlarmInfo_t>> values;
  const char* onlyWhere = nullptr;  // Leaves out the records that have no such value.
};

// In the order of their ids.
std::span<const Item> allItems();

inline const Item& itemWithId(int8_t id) { return allItems()[id - 1]; }

}  // namespace Zovoru::Statistics
