// What becomes of the rules that name a managed object when it is deleted.
#include "fm/auto_acknowledge.h"
#include "platform/alarm/validity.h"
#include "platform/base/memory.h"
#include "platform/base/named_guard.h"
#include "platform/base/result.h"
#include "platform/base/text.h"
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

int32_t QzFMAutoAckAlarm::delMO(const std::string& given) {
  return answeringOutOfMemory("QzFMAutoAckAlarm::delMO", [&]() -> int32_t {
    const std::string fdn = asStoredName(given);  // As rules name it.
    traceDebug("QzFMAutoAckAlarm::delMO  will be delete fdn is %s", fdn);
    // Without the stored rules, those that name the object are not known.
    if (!isLoaded("delMO")) return Result::Fail;
    // The marker of all NEs, or a text that ends with a dot, names no object, so no rule loses it
    // or anything below it.
    if (!CAlmValidCheck::namesOneObject(fdn)) return Result::Ok;
    const CFMMutexGuard changing(kChangeGuard);
    if (const int32_t read = inLine(); read != Result::Ok) return read;
    AutoAckAttrList narrowed;
    AutoAckAttrList emptied;
    for (AutoAckAttr_t& rule : heldRules()) {
      const Fate fate = removeObject(rule, fdn);
      if (fate == Fate::Untouched) continue;
      (fate == Fate::Narrowed ? narrowed : emptied).push_back(std::move(rule));
    }
    if (narrowed.empty() && emptied.empty()) return Result::Ok;
    const int32_t result = removeObjectFromDB(narrowed, emptied);
    if (result != Result::Ok) std::ignore = inLine();
    if (result != Result::Ok) traceError("QzFMAutoAckAlarm::delMO, rules still name %s", fdn);
    return result;
  });
}

}  // namespace Zovoru
