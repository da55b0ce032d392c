/*
 * Compiles lists of field conditions into expressions, and keeps sets of expressions indexed by
 * level and type. Level and type conditions become tables of refused codes, while the other fields
 * keep their wanted values for matchesOtherFields. AlarmExpSet turns those tables into bitmaps in
 * which an entry's bit is its position in m_entries, so entries and index must change together.
 * Changes therefore do all that can fail first and end with moves and swaps.
 */
#include "platform/alarm/expression.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/alarm/validity.h"

namespace Zovoru {
namespace {

// For each condition, the values of which one must fit.
template <class Value>
using Alternatives = std::vector<std::vector<Value>>;

// Without conditions the result is true, but a condition with an empty list of values would make
// it false. The factory never adds such a condition.
template <class Value, class Fits>
bool oneOfEachFits(const Alternatives<Value>& conditions, Fits fits) {
  return std::ranges::all_of(conditions,
                             [&](const auto& values) { return std::ranges::any_of(values, fits); });
}

std::optional<int32_t> levelCode(std::string_view text) {
  const std::optional<int32_t> level = parseNumber(text);
  return level && CAlmValidCheck::isAlmLevelValid(*level) ? level : std::nullopt;
}

std::optional<int32_t> typeCode(std::string_view text) {
  // Names are tried before numbers. "Processing" stands third in the list and gives 3, the same as
  // the text "3".
  const auto* name = std::ranges::find(kAlarmTypeNames, text);
  if (name != kAlarmTypeNames.end()) {
    return static_cast<int32_t>(name - kAlarmTypeNames.begin()) + 1;
  }
  const std::optional<int32_t> type = parseNumber(text);
  return type && CAlmValidCheck::isAlmTypeValid(*type) ? type : std::nullopt;
}

using CodeReader = std::optional<int32_t> (*)(std::string_view);

// One value that cannot be read fails the whole list, so a condition is never applied with only
// part of its values.
std::optional<std::vector<int32_t>> readAll(const StringList& values, CodeReader read) {
  std::vector<int32_t> codes;
  for (const std::string& value : values) {
    const std::optional<int32_t> code = read(value);
    if (!code) return std::nullopt;
    codes.push_back(*code);
  }
  return codes;
}

// Collects conditions while the factory builds it. Several conditions on one field must all hold:
// each call either adds another list of alternatives or refuses more codes, and none loosens an
// earlier condition.
class CommonExp final : public AlarmExp {
 public:
  // Each of these adds a condition, and says whether it understood the values.

  bool addLevels(const StringList& values) { return narrow(m_refusedLevels, values, levelCode); }
  bool addTypes(const StringList& values) { return narrow(m_refusedTypes, values, typeCode); }

  bool addNEs(const StringList& values) {
    m_nes.emplace_back(values.begin(), values.end());
    return true;
  }

  bool addObjects(const StringList& values) {
    m_objects.emplace_back(values.begin(), values.end());
    return true;
  }

  bool addNETypes(const StringList& values) {
    const auto neTypes = readAll(values, parseNumber);
    if (neTypes) m_neTypes.push_back(*neTypes);
    return neTypes.has_value();
  }

  // Values pair up as NE type and alarm id: "5", "1", "5", "2" give {5,1} and {5,2}. An odd count
  // is refused before anything is stored.
  bool addKinds(const StringList& values) {
    const auto numbers = readAll(values, parseNumber);
    if (!numbers || numbers->size() % 2 != 0) return false;
    std::vector<AlarmInfo_t>& kinds = m_kinds.emplace_back();
    for (size_t i = 0; i < numbers->size(); i += 2) {
      kinds.push_back({(*numbers)[i], (*numbers)[i + 1]});
    }
    return true;
  }

 private:
  // Refusals only accumulate, so conditions on the same field intersect: levels 1 and 2, then
  // levels 2 and 3, leave only level 2. An empty list would refuse every code.
  static bool narrow(CodeSet& refused, const StringList& values, CodeReader read) {
    const auto codes = readAll(values, read);
    if (!codes) return false;
    for (int32_t code = 0; code < std::ssize(refused); ++code) {
      if (std::ranges::count(*codes, code) == 0) refused[code] = true;
    }
    return true;
  }

  // Level and type are not tested here: matches and anyMatches do that before they call. The
  // integer tests run first and spare the FDN comparisons when they fail. A record without an
  // object FDN is judged by the FDN of its NE.
  bool matchesOtherFields(const AlmRecord_t& record) const override {
    return fitsNEType(record.NEType) && fitsKind(record.AlarmInfo) &&
           liesWithin(m_nes, record.NE.FDN) &&
           liesWithin(m_objects, record.FDN.empty() ? record.NE.FDN : record.FDN);
  }

  bool fitsNEType(int32_t neType) const {
    return oneOfEachFits(m_neTypes, [&](int32_t wanted) { return covers(wanted, neType); });
  }

  // The wanted kind must be the first argument of covers, since kAny is a wildcard only there.
  bool fitsKind(AlarmInfo_t kind) const {
    return oneOfEachFits(m_kinds, [&](AlarmInfo_t wanted) { return covers(wanted, kind); });
  }

  static bool liesWithin(const Alternatives<std::string>& conditions, std::string_view fdn) {
    return oneOfEachFits(conditions, [&](const std::string& parent) {
      return CAlmValidCheck::isFdnParent(parent, fdn, true);
    });
  }

  // In each of these the outer vector has one element per condition, and the inner one that
  // condition's values.
  Alternatives<int32_t> m_neTypes;
  Alternatives<AlarmInfo_t> m_kinds;
  Alternatives<std::string> m_nes;
  Alternatives<std::string> m_objects;
};

struct KnownKind {
  std::string_view name;
  bool (CommonExp::*add)(const StringList& values);
};

constexpr auto kKnownKinds = std::to_array<KnownKind>({
    {FieldKind::Level, &CommonExp::addLevels},
    {FieldKind::Type, &CommonExp::addTypes},
    {FieldKind::NE, &CommonExp::addNEs},
    {FieldKind::FDN, &CommonExp::addObjects},
    {FieldKind::NEType, &CommonExp::addNETypes},
    {FieldKind::Info, &CommonExp::addKinds},
    // A condition that is stored without a kind has its field name as its kind.
    {"SEVERITY", &CommonExp::addLevels},
    {"FUNCTIONTYPE", &CommonExp::addTypes},
});

}  // namespace

// An empty list of conditions gives an expression that matches every record. An unknown kind gives
// null even when its condition has no values, because the kind is looked up first.
std::unique_ptr<AlarmExp> AlarmExpFactory::createCommonExp(const FieldCondList& conditions) {
  auto expression = std::make_unique<CommonExp>();
  for (const FieldCond_t& condition : conditions) {
    const auto* kind = std::ranges::find(kKnownKinds, condition.Kind, &KnownKind::name);
    if (kind == kKnownKinds.end()) return nullptr;
    if (!condition.Values.empty() && !(*expression.*kind->add)(condition.Values)) return nullptr;
  }
  return expression;
}

bool AlarmExpSet::contains(int32_t id) const {
  return std::ranges::find(m_entries, id, &Entry::id) != m_entries.end();
}

void AlarmExpSet::insert(int32_t id, std::unique_ptr<AlarmExp> expression) {
  Added added;
  added.emplace_back(id, std::move(expression));
  insert(std::move(added));
}

// All that can fail comes first: the room for the entries, their shared owners and the index.
void AlarmExpSet::insert(Added added) {
  // New entries gather here, so a failure while they are built leaves m_entries untouched. Null
  // expressions are dropped, and of several with the same id the first is kept.
  std::vector<Entry> fresh;
  fresh.reserve(added.size());
  for (auto& [id, expression] : added) {
    if (!expression || contains(id) || std::ranges::find(fresh, id, &Entry::id) != fresh.end()) {
      continue;
    }
    fresh.push_back({id, std::shared_ptr<const AlarmExp>(std::move(expression))});
  }
  if (fresh.empty()) return;
  // The order here, held entries and then fresh ones, fixes the bit positions, so the entries must
  // be appended below in the same order.
  std::vector<const AlarmExp*> all;
  all.reserve(m_entries.size() + fresh.size());
  for (const Entry& entry : m_entries) all.push_back(entry.expression.get());
  for (const Entry& entry : fresh) all.push_back(entry.expression.get());
  Index index = indexOf(all);
  // With the room reserved, the appends below cannot fail halfway and leave entries that the index
  // does not know.
  m_entries.reserve(all.size());
  for (Entry& entry : fresh) m_entries.push_back(std::move(entry));
  adopt(index);
}

void AlarmExpSet::eraseIf(const std::function<bool(int32_t id)>& erased) {
  // The predicate runs once for each entry before anything changes, so it may throw without harm
  // to the set.
  std::vector<bool> goes(m_entries.size());
  std::vector<const AlarmExp*> kept;
  kept.reserve(m_entries.size());
  for (size_t entry = 0; entry < m_entries.size(); ++entry) {
    goes[entry] = erased(m_entries[entry].id);
    if (!goes[entry]) kept.push_back(m_entries[entry].expression.get());
  }
  if (kept.size() == m_entries.size()) return;
  Index index = indexOf(kept);
  // Closes the gaps and keeps the order in which the index was built. If the second of three
  // entries goes, the third moves from position 2 to 1, which is its bit in the new index.
  size_t next = 0;
  for (size_t entry = 0; entry < m_entries.size(); ++entry) {
    if (goes[entry]) continue;
    if (next != entry) m_entries[next] = std::move(m_entries[entry]);
    ++next;
  }
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(next), m_entries.end());
  adopt(index);
}

void AlarmExpSet::swap(AlarmExpSet& other) noexcept {
  m_entries.swap(other.m_entries);
  // The word count must travel with the bitmaps, because it sets where the words of each code
  // begin.
  std::swap(m_words, other.m_words);
  m_byLevel.swap(other.m_byLevel);
  m_byType.swap(other.m_byType);
}

AlarmExpSet::Index AlarmExpSet::indexOf(const std::vector<const AlarmExp*>& expressions) {
  Index index;
  // Rounds up: 64 entries need one word, 65 need two, and an empty set needs none.
  index.words = (expressions.size() + kBitsPerWord - 1) / kBitsPerWord;
  index.byLevel.resize(kCodes * index.words);
  index.byType.resize(kCodes * index.words);
  for (size_t entry = 0; entry < expressions.size(); ++entry) {
    const AlarmExp& expression = *expressions[entry];
    // Entry 70 has bit 6 of word 1. With two words for each code, its bit for code 3 lies in
    // element 3 * 2 + 1 = 7, the layout that wordsOf relies on.
    const size_t word = entry / kBitsPerWord;
    const uint64_t bit = uint64_t{1} << (entry % kBitsPerWord);
    for (size_t code = 0; code < kCodes; ++code) {
      if (!expression.m_refusedLevels[code]) index.byLevel[code * index.words + word] |= bit;
      if (!expression.m_refusedTypes[code]) index.byType[code * index.words + word] |= bit;
    }
  }
  return index;
}

// Call it only once m_entries matches the new index. The old bitmaps pass to the caller's index
// and are freed with it.
void AlarmExpSet::adopt(Index& index) noexcept {
  m_byLevel.swap(index.byLevel);
  m_byType.swap(index.byType);
  m_words = index.words;
}

}  // namespace Zovoru
