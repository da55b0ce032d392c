#include "src/fm/fmSynchronize/attributes_impl.h"

#include "platform/alarm/validity.h"
#include "platform/base/result.h"
#include "platform/base/trace.h"
#include "platform/host/inventory.h"
#include "platform/store/current_alarms.h"

namespace Zovoru {
namespace {

constexpr const char* kWholeNetwork = "";

struct NetworkFlags {
  int32_t start = 0;
  int32_t recover = 0;
};

NetworkFlags readFlags(const NameValueList& values) {
  NetworkFlags flags;
  for (const auto& [name, value] : values) {
    if (name == "ne_startsvc_syn") {
      flags.start = leadingNumber(value);
    } else if (name == "ne_recover_syn") {
      flags.recover = leadingNumber(value);
    } else {
      traceInfo("CNEAutoSynAttrMgr::setNESynAttr doesn't exist syn atrr name: %s", name);
    }
  }
  return flags;
}

}  // namespace

int32_t CNEAutoSynAttrMgrImpl::getNEAutoSynAttrs(NEAutoSynAttrList& entries) const {
  Read_Lock_Guard guard(m_lock);
  const CNEAutoSynAttr_t* network = find(kWholeNetwork);
  const bool coversEverything =
      network && network->IsStartSyn && network->IsRecoverSyn && network->SynCycle > 0;
  entries = coversEverything ? NEAutoSynAttrList{*network} : allEntries();
  return ifLoaded(Result::Ok);
}

int32_t CNEAutoSynAttrMgrImpl::getNEAutoSynAttrs(const ClientOPInfo_t& /*client*/,
                                                 NEAutoSynAttrList& entries) const {
  Read_Lock_Guard guard(m_lock);
  entries = allEntries();
  return ifLoaded(Result::Ok);
}

int32_t CNEAutoSynAttrMgrImpl::getNEAutoSynAttrs(const ClientOPInfo_t& /*client*/,
                                                 const StringList& oids,
                                                 NEAutoSynAttrList& entries) const {
  entries.clear();
  Read_Lock_Guard guard(m_lock);
  for (const std::string& oid : oids) {
    if (const CNEAutoSynAttr_t* entry = find(asStoredName(oid))) entries.push_back(*entry);
  }
  traceInfo("CNEAutoSynAttrMgrImpl::getNEAutoSynAttrs, size is: %d", entries.size());
  return ifLoaded(Result::Ok);
}

int32_t CNEAutoSynAttrMgrImpl::needInteruptSyn(const std::string& oid) const {
  Read_Lock_Guard guard(m_lock);
  if (const auto* network = find(kWholeNetwork); network && network->IsRecoverSyn) {
    traceDebug("CNEAutoSynAttrMgrImpl::needInteruptSyn: %s syn necessary.(Allnet)", oid);
    return Result::Ok;
  }
  // The inventory's own name comes first, and the other reading counts when it has no entry.
  const CNEAutoSynAttr_t* own = nullptr;
  for (const std::string& reading : readingsOfName(oid)) {
    own = find(reading);
    if (own) break;
  }
  if (own && own->IsRecoverSyn) {
    traceDebug("CNEAutoSynAttrMgrImpl::needInterupt: %s syn necessary.", oid);
    return Result::Ok;
  }
  traceDebug("CNEAutoSynAttrMgrImpl::needInteruptSyn: %s syn unnecessary.", oid);
  return ifLoaded(Result::SynchronisationNotNeeded);
}

void CNEAutoSynAttrMgrImpl::setNEAutoSynTime(const std::string& oid, int32_t time) {
  Write_Lock_Guard guard(m_lock);
  const auto found = m_entries.find(asStoredName(oid));
  if (found != m_entries.end()) found->second.LastSynTime = time;
}

int32_t CNEAutoSynAttrMgrImpl::setNESynAttr(const NameValueList& values) {
  const auto [start, recover] = readFlags(values);
  Write_Lock_Guard guard(m_lock);
  if (const auto network = m_entries.find(kWholeNetwork); network != m_entries.end()) {
    traceInfo("CNEAutoSynAttrMgrImpl::setNESynAttr update startSvcSyn: %d & recoverSyn: %d", start,
              recover);
    network->second.IsStartSyn = start != 0;
    network->second.IsRecoverSyn = recover != 0;
  } else if (start != 0 || recover != 0) {
    traceInfo("CNEAutoSynAttrMgrImpl::setNESynAttr add startSvcSyn: %d & recoverSyn: %d", start,
              recover);
    m_entries[kWholeNetwork] = {
        .IsAllNetwork = true, .IsStartSyn = start != 0, .IsRecoverSyn = recover != 0};
  }
  return Result::Ok;
}

int32_t CNEAutoSynAttrMgrImpl::delMO(const std::string& given) {
  // The inventory's own name comes first; the other reading counts when that one takes no entry.
  const StringList readings = readingsOfName(given);
  traceInfo("CNEAutoSynAttrMgrImpl::delMO, fdn is: %s", readings.front());
  // The marker of all NEs, or a text that ends with a dot, names no object, so no entry lies below
  // it: the whole network's entry least of all.
  if (!CAlmValidCheck::namesOneObject(readings.front())) return Result::Ok;
  // The inventory may have forgotten the NE already, and then the current alarms may still tell.
  std::map<std::string, std::string> withAlarms;
  if (CurAlmMgr::instance()->getNEFdnsInAlmList(withAlarms) != Result::Ok) {
    traceError("CNEAutoSynAttrMgrImpl::delMO, the NEs of the current alarms are not known");
  }
  Write_Lock_Guard guard(m_lock);
  StringList leaving;
  StringList byTheirFdn;
  const auto collect = [&](const std::string& fdn) {
    const auto below = [&](const std::string& its) {
      return CAlmValidCheck::isFdnParent(fdn, its, /*includeSelf=*/true);
    };
    const auto liesByItsFdnBelow = [&](const std::string& oid) {
      const auto now = fdnNowOf(oid);
      const auto known = m_fdns.find(oid);
      const auto alarmed = withAlarms.find(oid);
      return (now && below(*now)) || (known != m_fdns.end() && below(known->second)) ||
             (alarmed != withAlarms.end() && below(alarmed->second));
    };
    for (const auto& [oid, entry] : m_entries) {
      traceInfo("CNEAutoSynAttrMgrImpl::delMO mo:%s in rules ", oid);
      if (below(oid)) {
        leaving.push_back(oid);
      } else if (oid != kWholeNetwork && liesByItsFdnBelow(oid)) {
        leaving.push_back(oid);
        byTheirFdn.push_back(oid);
      }
    }
  };
  auto fdn = readings.begin();
  for (; fdn != readings.end() && leaving.empty(); ++fdn) collect(*fdn);
  if (leaving.empty()) return Result::Ok;
  // The entries follow their rows, so that a restart brings none of them back.
  if (const int32_t result = do_delNEAutoSynAttr(*std::prev(fdn), byTheirFdn);
      result != Result::Ok) {
    traceError("CNEAutoSynAttrMgrImpl::delMO, do_delNEAutoSynAttr failed");
    return result;
  }
  for (const std::string& oid : leaving) {
    m_entries.erase(oid);
    m_fdns.erase(oid);
  }
  return Result::Ok;
}

std::optional<std::string> CNEAutoSynAttrMgrImpl::fdnNowOf(const std::string& oid) {
  std::string fdn;
  if (oid == kWholeNetwork ||
      ProductCustomizeModuleManager::instance()->oid2Fdn(oid, fdn) != Result::Ok) {
    return std::nullopt;
  }
  return fdn;
}

int32_t CNEAutoSynAttrMgrImpl::ifLoaded(int32_t result) const {
  if (m_loaded) return result;
  traceError("CNEAutoSynAttrMgrImpl, the attributes were not loaded");
  return Result::Fail;
}

const CNEAutoSynAttr_t* CNEAutoSynAttrMgrImpl::find(const std::string& oid) const {
  const auto found = m_entries.find(oid);
  return found == m_entries.end() ? nullptr : &found->second;
}

NEAutoSynAttrList CNEAutoSynAttrMgrImpl::allEntries() const {
  NEAutoSynAttrList entries;
  for (const auto& [oid, entry] : m_entries) entries.push_back(entry);
  return entries;
}

}  // namespace Zovoru
