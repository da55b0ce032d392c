/*
 * Times the decision whether an alarm is acknowledged automatically, against a plain loop over the
 * same rules. The constructor installs the rules twice, in QzFMAutoAckAlarm and as a list of
 * PlainRule, and builds one shuffled set of alarms for both sides. Each side adds its matches to
 * one counter, which has to stay at zero. A separate alarm that does match shows that the zero is
 * not due to missing rules.
 */
#include <algorithm>
#include <random>
#include <vector>

#include "bench/allocations.h"
#include "bench/workload.h"
#include "fm/auto_acknowledge.h"
#include "platform/base/result.h"

namespace Zovoru::bench {
namespace {

// Cleared alarms against a full set of custom rules, none of which matches.
class AutoAckDecide : public Workload {
 public:
  AutoAckDecide() {
    addRules();
    for (int32_t i = 0; i < kAlarms; ++i) {
      // The NE numbers start at 100 and those of the rules at 0, so the names cannot meet while
      // there are at most 100 rules.
      m_alarms.push_back({.NE = {neNamed(100 + i)},
                          .NEType = i % 2,
                          .Level = static_cast<int8_t>(1 + i % kAlarmLevelMax),
                          .Type = static_cast<int8_t>(1 + i % kAlarmTypeMax),
                          .IsCleared = 1});
    }
    // Alarms do not arrive in a rhythm that the processor could learn.
    std::ranges::shuffle(m_alarms, std::mt19937(1));
  }

  void prepare() override { m_matches = 0; }

  void run() override {
    const QzFMAutoAckAlarm& manager = *QzFMAutoAckAlarm::instance();
    // The counter belongs to this thread, so allocations of other threads cannot disturb the
    // comparison.
    const uint64_t before = allocationsOfThisThread();
    decideAll([&](const AlmRecord_t& alarm) { return manager.needRealTimeAck(alarm); });
    require(allocationsOfThisThread() == before, "a decision allocates nothing");
  }

  void runFloor() override {
    decideAll([&](const AlmRecord_t& alarm) { return matchesByHand(alarm); });
  }

  void check() override {
    // Counts are never negative, so a sum of zero means that neither side found a match.
    require(m_matches == 0, "no rule matches");
    // Only rule 0 names this NE. It asks for level 1, type 1 and NE type 0, so the defaults of
    // AlmRecord_t have to be these values for the match by hand.
    const AlmRecord_t named{.NE = {neNamed(0)}, .IsCleared = 1};
    require(QzFMAutoAckAlarm::instance()->needRealTimeAck(named) && matchesByHand(named),
            "the rules are in force");
  }

 private:
  static constexpr int32_t kAlarms = 10000;
  static constexpr int32_t kPasses = 20;

  struct PlainRule {
    int8_t level;
    int8_t type;
    int32_t neType;
    std::string ne;
  };

  static std::string neNamed(int32_t number) { return ".1.1." + LongToString(number); }

  void addRules() {
    AutoAckAttrList rules;
    for (int32_t i = 0; i < QzFMAutoAckAlarm::kMaxCustomRules; ++i) {
      // Rule 7, for example, has NE type 1 and the NE ".1.1.7". Both forms of a rule are made from
      // this one value, so they cannot drift apart.
      const PlainRule plain{static_cast<int8_t>(1 + i % kAlarmLevelMax),
                            static_cast<int8_t>(1 + i % kAlarmTypeMax), i % 2, neNamed(i)};
      m_plainRules.push_back(plain);
      rules.push_back({.Active = 1,
                       .AckCond = {{"SEVERITY", FieldKind::Level, 1, {LongToString(plain.level)}},
                                   {"FUNCTIONTYPE", FieldKind::Type, 1, {LongToString(plain.type)}},
                                   {"NETYPE", FieldKind::NEType, 1, {LongToString(plain.neType)}},
                                   {"NE", FieldKind::NE, 1, {plain.ne}}}});
    }
    const int32_t result = QzFMAutoAckAlarm::instance()->setAckCond(
        {}, AutoAckOperation::Add, rules, -1, "", StringList(rules.size()),
        QzFMAutoAckAlarm::kMaxCustomRules);
    require(result == Result::Ok, "add rules");
  }

  bool matchesByHand(const AlmRecord_t& alarm) const {
    // The numbers are compared first, so the string comparison is reached only by rules that agree
    // in all three.
    return alarm.IsCleared == 1 && alarm.IsConfirmed == 0 &&
           std::ranges::any_of(m_plainRules, [&](const PlainRule& rule) {
             return alarm.Level == rule.level && alarm.Type == rule.type &&
                    alarm.NEType == rule.neType && alarm.NE.FDN == rule.ne;
           });
  }

  template <class Decide>
  void decideAll(Decide decide) {
    // Twenty passes over 10,000 alarms make 200,000 decisions in one timed step.
    for (int32_t pass = 0; pass < kPasses; ++pass)
      m_matches += std::ranges::count_if(m_alarms, decide);
  }

  std::vector<PlainRule> m_plainRules;
  std::vector<AlmRecord_t> m_alarms;
  int64_t m_matches = 0;
};

const bool registered = registerWorkload<AutoAckDecide>("autoack-decide", 4, 21);

}  // namespace
}  // namespace Zovoru::bench
