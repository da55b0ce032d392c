// Everything that the library keeps, subject by subject: some stock to start from, how to read it,
// and every operation that writes it. The tests of this folder all work from these tables.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace Zovoru::test {

// The state of each item, such as a rule, a group or the alarms of one NE, by the item's name.
using Picture = std::map<std::string, std::string>;

// What an operation leaves behind when a statement fails. With the first three, Ok means stored.
enum class Promise : uint8_t {
  AllOrNothing,
  ItemByItem,    // Each item is changed whole or not at all.
  OnlyWhenOk,    // After a failure the old value may be gone.
  AlwaysOk,      // Goes item by item, and gives Ok whatever it has stored.
  OkFromMemory,  // The same, and forgets the items although a restart brings them back.
};

// Each changes something when it runs on the stock, and all succeed when they run in their order.
struct Change {
  std::string name;
  Promise promise;
  std::function<int32_t()> run;
  // How the names of the items begin that follow on a best effort, and so may lag behind an Ok.
  std::string followUp{};
};

inline void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

struct Subject {
  void (*stock)();
  // Adds what the managers say, from memory where they hold it.
  void (*report)(Picture& picture);
  // One round of a busy client's work, which must succeed whatever other threads do. No two rounds
  // have the same `serial`.
  void (*work)(int32_t serial);
  std::vector<Change> changes;
};

Subject filterRules();
Subject autoAckRules();
Subject redefinitions();
Subject knowledgeAndGroups();
Subject userTemplates();
Subject alarms();

// Each kind of rule has one rule for this NE alone, and one that it shares with ".8".
inline constexpr const char* kDeletedNE = ".9";

// An NE that only this round of work names.
inline std::string ownNE(int32_t serial) { return ".100." + std::to_string(serial); }

// The fields, each followed by "|".
template <class... Fields>
std::string joined(const Fields&... fields) {
  std::string text;
  const auto append = [&]<class Field>(const Field& field) {
    if constexpr (std::is_arithmetic_v<Field>) {
      text += std::to_string(field);
    } else {
      text += field;
    }
    text += '|';
  };
  (append(fields), ...);
  return text;
}

}  // namespace Zovoru::test
