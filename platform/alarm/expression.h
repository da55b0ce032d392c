// Conditions on the fields of an alarm, and the expression that they compile into. An expression
// never changes, so any number of threads may run it at once. Running it allocates nothing.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/alarm/record.h"
#include "platform/base/export.h"
#include "platform/base/text.h"

namespace Zovoru {

// The kinds of condition, each with what its values are.
namespace FieldKind {
inline constexpr const char* Level = "LEVEL";    // Level codes.
inline constexpr const char* Type = "TYPE";      // Function types, by name or by code.
inline constexpr const char* NE = "NE";          // FDNs at or above the alarm's NE.
inline constexpr const char* FDN = "FDN";        // FDNs at or above the object at fault.
inline constexpr const char* NEType = "NETYPE";  // NE types, or kAny.
inline constexpr const char* Info = "INFO";  // NE type, alarm id, NE type, ...; each may be kAny.
}  // namespace FieldKind

// A record meets a condition when one of the values fits it. Without values, every record does.
// The field name and the flag are for clients: the kind alone says what is tested.
struct FieldCond_t {
  std::string FieldName{};
  std::string Kind{};
  uint8_t Flag = 1;
  StringList Values{};

  bool operator==(const FieldCond_t&) const = default;
};

using FieldCondList = std::list<FieldCond_t>;

class ZOVORU_PLATFORM_API AlarmExp {
 public:
  virtual ~AlarmExp() = default;

  // Level and type turn most records away, so they are tested here, without a call.
  bool matches(const AlmRecord_t& record) const {
    return !m_refusedLevels[static_cast<uint8_t>(record.Level)] &&
           !m_refusedTypes[static_cast<uint8_t>(record.Type)] && matchesOtherFields(record);
  }

 protected:
  // One entry for each value that an 8-bit field can have. Bits would be slower to test.
  using CodeSet = std::array<bool, 256>;

  virtual bool matchesOtherFields(const AlmRecord_t& record) const = 0;

  CodeSet m_refusedLevels{};
  CodeSet m_refusedTypes{};

 private:
  friend class AlarmExpSet;
};

// Expressions by id, each id at most once, and whether any of them matches a record. An index by
// level and by type names the expressions that a record's codes leave in play, so most decisions
// call none, where a walk would follow a pointer and take two unpredictable branches for each
// expression. Like an expression, a set that does not change may be run by any number of threads
// at once, and running it allocates nothing; a change must not overlap a run.
//
// A change that fails, as when memory runs out, leaves the set as it was, deciding as before. A
// copy shares the expressions, so that a change may be built aside and put in force with swap,
// which allocates nothing.
class ZOVORU_PLATFORM_API AlarmExpSet {
 public:
  using Added = std::vector<std::pair<int32_t, std::unique_ptr<AlarmExp>>>;

  bool anyMatches(const AlmRecord_t& record) const {
    const uint64_t* levels = m_byLevel.data() + wordsOf(record.Level);
    const uint64_t* types = m_byType.data() + wordsOf(record.Type);
    for (size_t word = 0; word < m_words; ++word) {
      for (uint64_t left = levels[word] & types[word]; left != 0; left &= left - 1) {
        const size_t entry = word * kBitsPerWord + std::countr_zero(left);
        if (m_entries[entry].expression->matchesOtherFields(record)) return true;
      }
    }
    return false;
  }

  bool empty() const { return m_entries.empty(); }
  bool contains(int32_t id) const;

  // An id that has an expression keeps it. The index is built once for all that are added.
  void insert(int32_t id, std::unique_ptr<AlarmExp> expression);
  void insert(Added added);
  void erase(int32_t id) {
    eraseIf([&](int32_t held) { return held == id; });
  }
  void eraseIf(const std::function<bool(int32_t id)>& erased);
  void clear() {
    eraseIf([](int32_t /*id*/) { return true; });
  }

  void swap(AlarmExpSet& other) noexcept;

 private:
  static constexpr size_t kBitsPerWord = 64;
  static constexpr size_t kCodes = std::tuple_size_v<AlarmExp::CodeSet>;

  struct Entry {
    int32_t id;
    std::shared_ptr<const AlarmExp> expression;
  };

  struct Index {
    size_t words = 0;
    std::vector<uint64_t> byLevel;
    std::vector<uint64_t> byType;
  };

  // Where the words of a code begin in an index.
  size_t wordsOf(int8_t code) const { return size_t{static_cast<uint8_t>(code)} * m_words; }
  static Index indexOf(const std::vector<const AlarmExp*>& expressions);
  void adopt(Index& index) noexcept;

  std::vector<Entry> m_entries;
  size_t m_words = 0;  // Each entry has a bit in one of them.
  // For each code, its words: the bit of an entry is set when the expression lets the code pass.
  std::vector<uint64_t> m_byLevel;
  std::vector<uint64_t> m_byType;
};

class ZOVORU_PLATFORM_API AlarmExpFactory {
 public:
  // Matches the records that meet all conditions. Null when a kind or a value is not understood.
  static std::unique_ptr<AlarmExp> createCommonExp(const FieldCondList& conditions);
};

}  // namespace Zovoru
