#include "tests/sync/network.h"

namespace Zovoru::test {

void NetworkTest::SetUp() {
  DatabaseTest::SetUp();
  host.inventory.nes = {".1", ".2", ".3", ".4"};
  host.extensions.add(kProductExtension, devices);
}

int32_t NetworkTest::synchronise(const std::string& oid) {
  return synchroniser().OnlyOneNeSyn({kAlice.Token}, oid, SynMode::ClientCheck);
}

std::vector<std::string> NetworkTest::activeAlarms() {
  return sql("select NEOid, Id from tbl_cur_alm where IsCleared = 0 order by NEOid, Id");
}

void NetworkTest::stopAt(const std::string& fdn) const {
  devices->whenAsked = [fdn](const std::string& asked) {
    if (asked == fdn) PlatformServing::pretendStopping(true);
  };
}

void NetworkTest::stopWhileMapping(const std::string& name) {
  host.inventory.whenMapped = [name](const std::string& asked) {
    if (asked == name) PlatformServing::pretendStopping(true);
  };
}

void NetworkTest::storeAttributes(const std::string& rows) {
  sql("insert into tbl_ne_auto_syn_attr values " + rows);
}

int32_t NetworkTest::lastSynTime(const std::string& oid) {
  NEAutoSynAttrList entries;
  CNEAutoSynAttrMgr::instance()->getNEAutoSynAttrs(kRoot, {oid}, entries);
  return entries.empty() ? -1 : entries.front().LastSynTime;
}

}  // namespace Zovoru::test
