// The two failure maps in which a change of redefinition rules files what it refuses.
#pragma once

#include "fm/redefine_rules.h"

namespace Zovoru {

struct CAlarmRedefineMgr::Failures {
  FailedKinds& byKind;
  FailedRedefineAttrs& byRule;

  void recordToFailMap(const CAlarmRedefineAttr& rule, int32_t code) const {
    addFailedInfo(byKind, rule.m_AlarmInfo, code);
    byRule[code].push_back(rule);
  }

  void recordToFailMap(const RedefineAttrList& rules, int32_t code) const {
    for (const CAlarmRedefineAttr& rule : rules) recordToFailMap(rule, code);
  }
};

}  // namespace Zovoru
