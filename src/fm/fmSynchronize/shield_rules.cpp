// The shield rules that a synchronisation must know before it stores what a device reports.
#include "fm/filter_rule_engine.h"
#include "platform/host/shield_check.h"
#include "src/fm/fmSynchronize/run.h"

namespace Zovoru::SynRun {
namespace {

// The table, not the shield manager's list: that one stays short when the manager could not load.
int32_t readStoredRules(NameValueList& rules) {
  return CAlmFiltRuleMgrBase::readStoredNameValues(/*northbound=*/false, rules);
}

}  // namespace

int32_t knowShieldRules() { return FMAlmShieldApiImpl::instance()->loadRules(readStoredRules); }

}  // namespace Zovoru::SynRun
