// A batch operation goes on past a failing item. It files the item under the failure's code and at
// the end turns the map into one result. These functions hold no state and take no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>

#include "platform/base/result.h"

namespace Zovoru {

// The failed items by result code, in the order of filing. No list is empty. An item that is filed
// twice counts twice.
template <class Item>
using FailureMap = std::map<int32_t, std::list<Item>>;

using FailedIds = FailureMap<int32_t>;

inline void addFailedId(FailedIds& failures, int32_t id, int32_t code) {
  failures[code].push_back(id);
}

// Files everything of `more`, after what is filed already.
template <class Item>
void mergeFailures(FailureMap<Item>& failures, const FailureMap<Item>& more) {
  for (const auto& [code, items] : more) {
    for (const Item& item : items) failures[code].push_back(item);
  }
}

// The same, moving the entries of `more` over, which allocates nothing: for filing what has failed
// once a part of the batch is stored.
template <class Item>
void moveFailures(FailureMap<Item>& failures, FailureMap<Item>& more) noexcept {
  for (auto entry = more.begin(); entry != more.end();) {
    const auto filed = failures.find(entry->first);
    if (filed == failures.end()) {
      failures.insert(more.extract(entry++));
    } else {
      filed->second.splice(filed->second.end(), (entry++)->second);
    }
  }
  more.clear();
}

template <class Item>
int32_t countFailedIds(const FailureMap<Item>& failures) {
  size_t count = 0;
  for (const auto& [code, items] : failures) count += items.size();
  return static_cast<int32_t>(count);
}

// Ok when nothing failed and Partial unless every item did. Then the one code that they failed
// with, or Fail when there are several.
template <class Item>
[[nodiscard]] int32_t batchResult(const FailureMap<Item>& failures, size_t attempted) {
  if (failures.empty()) return Result::Ok;
  if (attempted != static_cast<size_t>(countFailedIds(failures))) return Result::Partial;
  return failures.size() == 1 ? failures.begin()->first : Result::Fail;
}

template <class Item>
void getBatchResultCode(const FailureMap<Item>& failures, uint32_t attempted, int32_t& result) {
  result = batchResult(failures, attempted);
}

}  // namespace Zovoru
