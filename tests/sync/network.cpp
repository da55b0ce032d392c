#include "tests/sync/network.h"

namespace Zovoru::test {

int32_t Devices::getNeActiveAlarm(const ITOpInfo& caller, const std::string& fdn,
                                  AlmRecordPtrList& alarms, int32_t mode) {
  calls.add({fdn, mode, caller.Token});
  if (whenAsked) whenAsked(fdn);
  if (active.contains(fdn)) {
    for (const AlmRecord_t& alarm : active.at(fdn)) alarms.push_back(makeRecordPtr(alarm));
  }
  return answers.contains(fdn) ? answers.at(fdn) : DeviceAnswer::Done;
}

std::vector<std::string> Devices::asked() {
  std::vector<std::string> fdns;
  for (const Call& call : calls.take()) fdns.push_back(call.fdn);
  return fdns;
}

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
    if (asked == fdn) CFMServiceFlag::instance()->setServiceStatus(CFMServiceFlag::kStopping);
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
