// The fixture of the redefinition tests, with short forms of the manager's long calls.
#pragma once

#include "fm/redefine_rules.h"
#include "tests/support/fixtures.h"

namespace Zovoru::test {

using Rule = CAlarmRedefineAttr;

// An active rule for kind {7, alarmId}. Without NEs it is whole-network.
inline Rule ruleFor(int32_t alarmId, std::set<std::string> nes = {}, std::string newName = "") {
  // Initializers run in the order written, so nes.empty() is read before nes is moved from. With
  // the two swapped, each rule would look whole-network.
  return {.m_NewLevel = 1,
          .m_IsAllNetwork = nes.empty(),
          .m_Active = true,
          .m_AlarmInfo = {7, alarmId},
          .m_NewName = std::move(newName),
          .m_NEs = std::move(nes)};
}

inline Rule withId(int32_t id, Rule rule) {
  rule.m_RuleID = id;
  return rule;
}

// Gathers the out parameters of one manager call. They start empty for each call, so nothing
// carries over from an earlier one.
struct Outcome {
  int32_t result = 0;
  FailedKinds failedKinds;
  FailedRedefineAttrs failedRules;
  std::list<int32_t> conflictingIds;
  RedefineAttrList done;
  StringList owners;
};

class RedefineTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Must follow the base SetUp(), because init() reads the rule ids from the database.
    manager().init();
  }

  // Asks for the instance each time, since tests destroy the manager and a kept reference would
  // dangle.
  static CAlarmRedefineMgr& manager() { return *CAlarmRedefineMgr::instance(); }

  // "a", "b", ...
  static StringList ownersOf(const RedefineAttrList& rules) {
    StringList owners;
    // The letter follows the position in the request, so an owner in a result tells which rule it
    // came from.
    for (char owner = 'a'; owners.size() < rules.size(); ++owner) owners.emplace_back(1, owner);
    return owners;
  }

  static Outcome add(const RedefineAttrList& rules) {
    Outcome out;
    out.result =
        manager().addAlarmRedefineAttrs(kAlice, rules, ownersOf(rules), out.failedKinds,
                                        out.conflictingIds, out.done, out.owners, out.failedRules);
    return out;
  }

  // The default client is the super user, as whole-network rules may not be changed by others.
  static Outcome modify(const RedefineAttrList& rules, const RedefineAttrList& oldRules = {},
                        const ClientOPInfo_t& client = kRoot) {
    Outcome out;
    out.result = manager().modifyAlarmRedefineAttrs(
        client, rules, ownersOf(rules), static_cast<uint32_t>(rules.size()), out.failedKinds,
        out.conflictingIds, oldRules, out.done, out.owners, out.failedRules);
    return out;
  }

  static Outcome remove(const RedefineAttrList& rules, const ClientOPInfo_t& client = kRoot) {
    Outcome out;
    out.result = manager().delAlarmRedefineAttrs(client, rules, ownersOf(rules), out.failedKinds,
                                                 static_cast<uint32_t>(rules.size()), rules,
                                                 out.failedRules);
    return out;
  }

  static Outcome stored() {
    Outcome out;
    // A failed read fails the test, so tests that provoke one call the manager directly.
    EXPECT_OK(manager().getAlarmRedefineAttrs(kAlice, out.done, out.owners));
    return out;
  }
};

}  // namespace Zovoru::test
