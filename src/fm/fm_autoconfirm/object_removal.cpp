// What becomes of the rules that name a managed object when it is deleted.
#include "fm/auto_acknowledge.h"
#include "platform/alarm/validity.h"
#include "platform/base/named_guard.h"
#include "platform/base/result.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

enum class Fate : uint8_t { Untouched, Narrowed, Emptied };

bool goesWith(const std::string& deleted, const std::string& fdn) {
  traceDebug("QzFMAutoAckAlarm::delMO  the FDN in list is %s", fdn);
  if (!CAlmValidCheck::isFdnParent(deleted, fdn, true)) return false;
  traceDebug("QzFMAutoAckAlarm::delMO  delete FDN is found ,fdn is %s", deleted);
  return true;
}

Fate removeObject(AutoAckAttr_t& rule, const std::string& deleted) {
  const auto isGone = [&](const std::string& fdn) { return goesWith(deleted, fdn); };
  Fate fate = Fate::Untouched;
  for (FieldCond_t& condition : rule.AckCond) {
    if (condition.Kind != FieldKind::NE && condition.Kind != FieldKind::FDN) continue;
    if (condition.Values.remove_if(isGone) == 0) continue;
    if (condition.Values.empty()) return Fate::Emptied;
    fate = Fate::Narrowed;
  }
  return fate;
}

}  // namespace

int32_t QzFMAutoAckAlarm::delMO(const std::string& fdn) {
  traceDebug("QzFMAutoAckAlarm::delMO  will be delete fdn is %s", fdn);
  const CFMMutexGuard changing(kChangeGuard);
  WorkList narrowed;
  WorkList emptied;
  for (AutoAckAttr_t& rule : heldRules()) {
    const Fate fate = removeObject(rule, fdn);
    if (fate == Fate::Untouched) continue;
    (fate == Fate::Narrowed ? narrowed : emptied).rules.push_back(std::move(rule));
  }

  const auto apply = [this](int32_t operation, const WorkList& work) {
    uint32_t failed = 0;
    return changeRules(operation, work, failed) == Result::Ok;
  };
  const bool updated = AutoAckAttrList2ParamList(narrowed.rules, narrowed.owners) == Result::Ok &&
                       apply(AutoAckOperation::Update, narrowed);
  const bool deleted = apply(AutoAckOperation::Delete, emptied);
  if (!updated || !deleted) traceError("QzFMAutoAckAlarm::delMO, rules still name %s", fdn);
  return Result::Ok;
}

}  // namespace Zovoru
