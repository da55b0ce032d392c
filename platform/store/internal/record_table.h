// The SQL of the three stores, whose tables share one layout. Everything here works on the caller's
// connection and throws SAException.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/alarm/condition.h"
#include "platform/sql/command.h"
#include "platform/store/internal/comment_change.h"

namespace Zovoru::RecordTable {

// A table, or the part of it that belongs to a store.
struct Source {
  std::string table;
  SACondition only{};
};
using Sources = std::vector<Source>;

Source unfinishedAlarms();
Source finishedCurrentAlarms();

// Whether both databases can hold each text of the record.
bool isStorable(const AlmRecord_t& record);

// Makes each text of the record storable: its names by toStoredName, the rest by toStorableText.
// Sources send what they send, and one bad byte must cost no record its place, nor make two objects
// one.
void mendText(AlmRecord_t& record);

// Mends the records that need it, with one trace under the operation's name when any did.
void makeTextStorable(const char* operation, std::span<AlmRecord_t> records);
void traceMendedText(const char* operation, size_t records);

// Gives new records their CSNs and works out their FDN ids and local times. Needs a transaction.
// The CSNs are above every CSN in use, whatever the counter says.
void completeNewRecords(SAConnection& db, std::span<AlmRecord_t> records);

// The CSNs in use are those of the current-alarm store, as it has loaded them, and those handed out
// since to the records that were stored. These note them, and forget them when the store goes.
void noteCsnsInUse(int64_t highest);
void noteCsnsInUse(std::span<const AlmRecord_t> stored);
void forgetCsnsInUse();

void insert(SAConnection& db, const std::string& table, std::span<const AlmRecord_t> records);

// Writes what clearing and acknowledging change. Returns the CSNs that have no row in the table.
std::set<int32_t> updateStates(SAConnection& db, const std::string& table,
                               std::span<const AlmRecord_t> records);

// Those of the CSNs that have no row in the table.
std::set<int32_t> rowless(SAConnection& db, const std::string& table,
                          const std::set<int32_t>& csns);

// Returns the statement that applies the change to those records.
SqlText updateComments(const std::string& table, const std::vector<int32_t>& csns,
                       const CommentChange& change);

// Adds the rows of the source that meet the condition.
void read(SAConnection& db, const Source& source, const SACondition& condition,
          AlmRecordMap& records);

// Replaces the index by the matching CSNs in sort order, at most `limit` of them when that is above
// 0. Takes a connection of its own, and leaves the index empty when it fails.
[[nodiscard]] int32_t queryIndex(const Sources& sources, int32_t category,
                                 const TargetConditionCode& condition, const SortKeys& sortKeys,
                                 int64_t limit, std::deque<int32_t>& index);

// Hands `take` the record of each CSN in the order asked, and files the CSNs that have none.
template <class Take>
void pick(const AlmRecordMap& records, const CsnList& csns, FailedIds& failures, Take take) {
  for (const int32_t csn : csns) {
    const auto found = records.find(csn);
    if (found == records.end()) {
      addFailedId(failures, csn, Result::RecordNotHeld);
    } else {
      take(found->second);
    }
  }
}

}  // namespace Zovoru::RecordTable
