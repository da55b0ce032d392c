#include <tuple>

#include "platform/base/memory.h"
#include "platform/base/result.h"
#include "platform/base/trace.h"
#include "platform/host/system_attributes.h"
#include "src/fm/fmSynchronize/attributes_impl.h"

namespace Zovoru {

ACE_Thread_Mutex CNEAutoSynAttrMgr::m_lock;
Singleton<CNEAutoSynAttrMgr> CNEAutoSynAttrMgr::_instance{m_lock};

CNEAutoSynAttrMgr* CNEAutoSynAttrMgr::instance() {
  return _instance.get([](const CNEAutoSynAttrMgr& made) { std::ignore = made.init(); });
}

void CNEAutoSynAttrMgr::destroy() { _instance.destroy(); }

CNEAutoSynAttrMgr::CNEAutoSynAttrMgr() : m_impl(std::make_unique<CNEAutoSynAttrMgrImpl>()) {}

CNEAutoSynAttrMgr::~CNEAutoSynAttrMgr() = default;

int32_t CNEAutoSynAttrMgr::init() const {
  traceInfo("CFMService::initializeTask: getSynAttr!");
  const CSysAttr& system = *CSysAttr::Instance();
  const bool start = system.GetFaultAlmStartSynFlag();
  const bool recover = system.GetFaultAlmRecoverSynFlag();
  const int32_t period = system.GetFaultAlmPeriodSynFlag();

  traceInfo("CFMService::initializeTask: SetAllNEAutoSynAttr!");
  if (SetAllNEAutoSynAttr(start, recover, period) != Result::Ok) {
    traceError("initializeEnv: SetAllNEAutoSynAttr failed !");
  }
  return m_impl->init();
}

void CNEAutoSynAttrMgr::loadIfNeeded() const {
  if (m_impl->isLoaded() && !m_impl->inDoubt()) return;
  MutexGuard guard(m_loadMutex);
  if (!m_impl->isLoaded()) {
    std::ignore = init();
  } else {
    std::ignore = m_impl->inLine();
  }
}

int32_t CNEAutoSynAttrMgr::getNEAutoSynAttrs(NEAutoSynAttrList& entries) const {
  return answeringOutOfMemory("CNEAutoSynAttrMgr::getNEAutoSynAttrs", [&] {
    loadIfNeeded();
    return m_impl->getNEAutoSynAttrs(entries);
  });
}

int32_t CNEAutoSynAttrMgr::getNEAutoSynAttrs(const ClientOPInfo_t& client,
                                             NEAutoSynAttrList& entries) const {
  return answeringOutOfMemory("CNEAutoSynAttrMgr::getNEAutoSynAttrs", [&] {
    loadIfNeeded();
    return m_impl->getNEAutoSynAttrs(client, entries);
  });
}

int32_t CNEAutoSynAttrMgr::getNEAutoSynAttrs(const ClientOPInfo_t& client, const StringList& oids,
                                             NEAutoSynAttrList& entries) const {
  return answeringOutOfMemory("CNEAutoSynAttrMgr::getNEAutoSynAttrs", [&] {
    loadIfNeeded();
    return m_impl->getNEAutoSynAttrs(client, oids, entries);
  });
}

int32_t CNEAutoSynAttrMgr::needInteruptSyn(const std::string& oid) const {
  loadIfNeeded();
  return m_impl->needInteruptSyn(oid);
}

void CNEAutoSynAttrMgr::setNEAutoSynTime(const std::string& oid, int32_t time) {
  m_impl->setNEAutoSynTime(oid, time);
}

int32_t CNEAutoSynAttrMgr::setNESynAttr(const NameValueList& values) {
  loadIfNeeded();
  return m_impl->setNESynAttr(values);
}

int32_t CNEAutoSynAttrMgr::delMO(const std::string& fdn) {
  return answeringOutOfMemory("CNEAutoSynAttrMgr::delMO", [&]() -> int32_t {
    loadIfNeeded();
    return m_impl->delMO(fdn);
  });
}

}  // namespace Zovoru
