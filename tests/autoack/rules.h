// Short ways to write auto-acknowledge rules, change them and see what they do.
#pragma once

#include "fm/auto_acknowledge.h"
#include "platform/alarm/interface_types.hh"
#include "src/fm/fm_autoconfirm/condition_text.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"

namespace Zovoru::test {

using namespace AutoAckOperation;
using namespace AutoAckMode;
using namespace AutoAckType;

inline constexpr int32_t kKeepDelay = -1;

inline AutoAckAttr_t rule(const std::string& conditions, int32_t ackType = RealTime,
                          int32_t id = 0) {
  return {
      .Active = 1, .RuleId = id, .AckType = ackType, .AckCond = parseString2AckCond(conditions)};
}

inline AlmRecord_t cleared(const std::string& ne, int8_t level = 1, int32_t secondsAgo = 0) {
  AlmRecord_t alarm = alarmOn(ne, 1, level);
  alarm.IsCleared = 1;
  alarm.ClearUtc = TestClock::kStart - secondsAgo;
  return alarm;
}

class AutoAckTest : public DatabaseTest {
 protected:
  static QzFMAutoAckAlarm& manager() { return *QzFMAutoAckAlarm::instance(); }

  // The first rule's owner is "a", the second's "b", and so on.
  static int32_t change(int32_t operation, AutoAckAttrList rules, int32_t delay = kKeepDelay,
                        const std::string& startTime = "") {
    StringList owners;
    while (owners.size() < rules.size()) owners.emplace_back(1, 'a' + owners.size());
    const auto requested = static_cast<uint32_t>(rules.size());
    return manager().setAckCond(kAlice, operation, rules, delay, startTime, owners, requested);
  }

  // "id active type conditions memo owner" for each rule of the set, as a client sees it.
  static std::vector<std::string> listed(int32_t ruleSet) {
    AutoAckAttrSeq rules;
    StringList owners;
    int32_t delay = 0;
    std::string startTime;
    EXPECT_OK(manager().getAckCond(ruleSet, rules, owners, delay, startTime));
    std::vector<std::string> lines;
    for (const std::string& owner : owners) {
      lines.push_back(describe(rules[static_cast<CORBA::ULong>(lines.size())]) + " " + owner);
    }
    return lines;
  }

  // "mode delay start".
  static std::string parameters() {
    AutoAckAttrSeq rules;
    StringList owners;
    int32_t mode = 0;
    int32_t delay = 0;
    std::string startTime;
    EXPECT_OK(manager().getAckCond(CustomRules, rules, owners, delay, startTime));
    manager().getAckMode(mode);
    return LongToString(mode) + " " + LongToString(delay) + " " + startTime;
  }

  // A letter for a long-cleared alarm on each of the NEs .1 to .4: R for acknowledged in real time,
  // T for by the daily task alone, "-" for neither.
  static std::string decisions(int8_t level = 1) {
    std::string letters;
    for (const char* ne : {".1", ".2", ".3", ".4"}) {
      const AlmRecord_t alarm = cleared(ne, level, 100 * kSecondsPerDay);
      letters += manager().needRealTimeAck(alarm)    ? 'R'
                 : manager().needDelayTimeAck(alarm) ? 'T'
                                                     : '-';
    }
    return letters;
  }

  static auto everything() {
    return std::tuple(listed(LevelRules), listed(CustomRules), parameters(), decisions());
  }

  void expectSameAfterRestart() {
    const auto before = everything();
    restart();
    EXPECT_EQ(everything(), before);
  }

  // "operation result failed/total detail" for each new record.
  std::vector<std::string> audited() {
    std::vector<std::string> lines;
    for (const AuditRecord& record : host.audit.records.take()) {
      EXPECT_EQ(record.Info.Token, kAlice.Token);
      const std::wstring verb = record.Info.Operation.substr(0, record.Info.Operation.find(' '));
      lines.push_back(WstringToString(verb) + " " + LongToString(record.Result) + " " +
                      LongToString(record.Failed) + "/" + LongToString(record.Total) + " " +
                      WstringToString(record.Detail));
    }
    return lines;
  }

 private:
  static std::string describe(const AutoAckAttr& sent) {
    FieldCondList conditions;
    for (CORBA::ULong i = 0; i < sent.AckCond.length(); ++i) {
      const FieldCond& condition = sent.AckCond[i];
      conditions.push_back(
          {WstringToString(condition.FieldName.in()), WstringToString(condition.Kind.in())});
      for (CORBA::ULong j = 0; j < condition.Values.length(); ++j) {
        conditions.back().Values.push_back(WstringToString(condition.Values[j].in()));
      }
    }
    return LongToString(sent.RuleId) + (sent.Active == 1 ? " on " : " off ") +
           (sent.AckType == Timed ? "timed " : "now ") + ackCondToString(conditions) +
           WstringToString(sent.Memo.in());
  }
};

}  // namespace Zovoru::test
