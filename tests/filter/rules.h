// Filter rules written as their text, and the notices about them.
#pragma once

#include <string>
#include <vector>

#include "fm/northbound_filter_manager.h"
#include "fm/shield_rule_manager.h"
#include "platform/alarm/rule_text.h"
#include "tests/support/fixtures.h"

namespace Zovoru {

inline void PrintTo(const FilterParam& condition, std::ostream* out) {
  *out << writeRuleItem(condition);
}

inline void PrintTo(const QzFMAlarmShieldAttr& rule, std::ostream* out) {
  *out << rule.FilterID << testing::PrintToString(rule.Params);
}

namespace test {

using Rules = QzFMAlarmShieldAttrList;
using Texts = std::vector<std::string>;

inline QzFMAlarmShieldAttr rule(const std::string& text, int32_t id = 0) {
  return {id, readRuleText(text)};
}

// Each as "<id> <text>".
inline Texts textsOf(const NameValueList& nameValues) {
  Texts texts;
  for (const auto& [id, text] : nameValues) texts.push_back(id + " " + text);
  return texts;
}

inline Texts heldBy(const CAlmFiltRuleMgrBase& manager) {
  NameValueList held;
  manager.queryAlarmShieldNameValue(held);
  return textsOf(held);
}

class FilterRuleTest : public DatabaseTest {
 protected:
  static constexpr uint32_t kUntouched = 99;

  static QzFMAlarmShieldManager& shield() { return *QzFMAlarmShieldManager::instance(); }
  static CNBAlmFilterMgr& northbound() { return *CNBAlmFilterMgr::instance(); }

  // Both kinds of rule gone from the tables, and the managers restarted on them.
  void startEmpty() {
    for (const char* table :
         {"tbl_alarm_shield_rule", "tbl_alarm_shield_id", "tbl_func_rule_relation"}) {
      sql(std::string("delete from ") + table);
    }
    restart();
  }

  int32_t add(Rules rules) {
    return shield().addAlarmShieldAttr(rules, StringList(rules.size(), "owner"), failed);
  }

  int32_t addNorthbound(Rules rules) {
    return northbound().addNBAlmFiltRules(rules, StringList(rules.size(), "owner"), failed);
  }

  int32_t update(Rules rules, const StringList& owners = {}) {
    return shield().updataAlarmShieldAttr(rules, changed, owners, failed);
  }

  int32_t remove(const Rules& rules) { return shield().delAlarmShieldAttr(rules, {}, failed); }

  // Those since the last call, each as its kind followed by " [<name> <value>]" for each entry. The
  // name of the event stands first unless it is the usual one.
  Texts notices() {
    Texts texts;
    for (const NameValueEvent& event : host.events.nameValues.take()) {
      EXPECT_EQ(event.SourceClass, "FMNameValueSourceClass");
      std::string text = event.Name == "EventForPreprocess" ? "" : event.Name + " ";
      text += std::to_string(event.Kind);
      for (const std::string& entry : textsOf(event.Values)) text += " [" + entry + "]";
      texts.push_back(text);
    }
    return texts;
  }

  uint32_t failed = kUntouched;
  Rules changed;
  int32_t found = -1;
  int32_t processed = -1;
};

}  // namespace test
}  // namespace Zovoru
