/*
 * Adds a shield rule, a redefinition rule and an auto-acknowledge rule to the singletons that hold
 * them, and reads them back. The rules stay there between calls, so showRules needs the three
 * adding scenes to have run first, and no other shield or redefinition rule to be present.
 */
#include <iostream>

#include "fm/auto_acknowledge.h"
#include "fm/redefine_rules.h"
#include "fm/shield_rule_manager.h"
#include "scenes.h"

namespace demo {
namespace {

// Each rule is stored with the id of the host's function that owns it.
const StringList kOwner = {"demo"};

// Gives the NE type first and the alarm id second: the kind {1, 2} becomes {"1", "2"}. Shield and
// auto-acknowledge conditions take a kind in this form, while a redefinition rule takes the
// AlarmInfo_t itself.
StringList asRuleValues(AlarmInfo_t kind) {
  return {std::to_string(kind.NEType), std::to_string(kind.AlarmID)};
}

}  // namespace

void hideOpenDoors() {
  std::cout << "  Shield: hide open doors at the airport and the station.\n";
  QzFMAlarmShieldAttrList rules = {{.Params = {{RuleKey::Active, {"1"}},
                                               {RuleKey::Info, asRuleValues(kDoorOpen)},
                                               {RuleKey::NE, {kAirport, kStation}}}}};
  uint32_t failed = 0;
  require(QzFMAlarmShieldManager::instance()->addAlarmShieldAttr(rules, kOwner, failed),
          "adding the shield rule");
}

void renameFanFailure() {
  std::cout << "  Redefinition: rename \"Fan failure\".\n";
  const CAlarmRedefineAttr rule{.m_Active = true,
                                .m_AlarmInfo = kFanFailure,
                                .m_NewName = "Cooling at risk",
                                .m_NEs = {kHarbour, kAirport, kStation}};
  // The call needs a place for each of these, but the scene judges by the result code alone.
  FailedKinds failedKinds;
  FailedRedefineAttrs failedRules;
  std::list<int32_t> conflicts;
  RedefineAttrList added;
  StringList owners;
  require(CAlarmRedefineMgr::instance()->addAlarmRedefineAttrs(
              kAda, {rule}, kOwner, failedKinds, conflicts, added, owners, failedRules),
          "adding the redefinition rule");
}

void acknowledgeClearedFansByRule() {
  std::cout << "  Auto-acknowledge: fan alarms at the harbour, as soon as they clear.\n";
  AutoAckAttrList rules = {
      {.Active = 1,
       .AckType = AutoAckType::RealTime,
       .AckCond = {{.Kind = FieldKind::NE, .Values = {kHarbour}},
                   {.Kind = FieldKind::Info, .Values = asRuleValues(kFanFailure)}}}};
  // A negative delay and an empty start time leave the held ones as they are, so the daily task is
  // not restarted.
  const int32_t keepDelay = -1;
  const std::string keepStartTime;
  // Add also puts the custom rules in force instead of the level rules. The 1 is the number of
  // rules requested.
  require(QzFMAutoAckAlarm::instance()->setAckCond(kAda, AutoAckOperation::Add, rules, keepDelay,
                                                   keepStartTime, kOwner, 1),
          "adding the auto-acknowledge rule");
}

void showRules() {
  NameValueList shieldRules;
  require(QzFMAlarmShieldManager::instance()->queryAlarmShieldNameValue(shieldRules),
          "reading the shield rules");
  RedefineAttrList redefinitions;
  StringList owners;
  require(CAlarmRedefineMgr::instance()->getAlarmRedefineAttrs(kAda, redefinitions, owners),
          "reading the redefinition rules");
  // This tells whether at least one active real-time rule exists, in either rule set, so unlike
  // the two sizes it would not reveal a second one.
  const bool acknowledges = QzFMAutoAckAlarm::instance()->hasAutoAckRule(AutoAckType::RealTime);
  expect(shieldRules.size() == 1 && redefinitions.size() == 1 && acknowledges,
         "the three rules are held");

  std::cout << "  Shield: " << shieldRules.front().Value << '\n'
            << "  Redefinition: \"" << redefinitions.front().m_NewName << "\" on "
            << redefinitions.front().m_NEs.size() << " NEs\n"
            << "  Auto-acknowledge: a real-time rule is active\n";
}

}  // namespace demo
