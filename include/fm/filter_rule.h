// The common form of shield rules and northbound filter rules, in which redefinition rules can be
// handed out too. It is a plain value.
#pragma once

#include <cstdint>
#include <list>

#include "platform/alarm/filter_param.h"
#include "platform/alarm/rule_keys.h"

namespace Zovoru {

struct QzFMAlarmShieldAttr {
  int32_t FilterID = 0;  // Given when the rule is added.
  FilterParamList Params{};

  bool operator==(const QzFMAlarmShieldAttr&) const = default;
};

using QzFMAlarmShieldAttrList = std::list<QzFMAlarmShieldAttr>;

}  // namespace Zovoru
