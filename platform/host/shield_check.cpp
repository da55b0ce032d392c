#include "platform/host/shield_check.h"

#include <algorithm>

#include "platform/alarm/rule_text.h"
#include "platform/alarm/validity.h"
#include "platform/base/result.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/host/internal/shield_rule.h"

namespace Zovoru {
namespace {

template <class Index, class Source>
bool isHiddenAt(const Index& index, const Source& source, const AlmRecord_t& alarm) {
  const auto found = index.find(source);
  return found != index.end() &&
         std::ranges::any_of(found->second, [&](const auto* rule) { return rule->hides(alarm); });
}

template <class Index, class Sources>
void unlist(Index& index, const Sources& sources, const ShieldRule* rule) {
  for (const auto& source : sources) {
    const auto listed = index.find(source);
    std::erase(listed->second, rule);
    if (listed->second.empty()) index.erase(listed);
  }
}

}  // namespace

ACE_Thread_Mutex FMAlmShieldApiImpl::m_instanceMutex;
Singleton<FMAlmShieldApiImpl> FMAlmShieldApiImpl::m_instance{m_instanceMutex};

FMAlmShieldApiImpl* FMAlmShieldApiImpl::instance() { return m_instance.get(); }

FMAlmShieldApiImpl::FMAlmShieldApiImpl() = default;

FMAlmShieldApiImpl::~FMAlmShieldApiImpl() = default;

bool FMAlmShieldApiImpl::isNeedShield(const AlmRecord_t& alarm) const {
  const std::string& ne = alarm.NE.FDN;
  const std::string& object = alarm.FDN;
  // The walk up from the alarm's object passes its NE, unless the object lies elsewhere.
  const bool insideNE = CAlmValidCheck::isFdnParent(ne, object, /*includeSelf=*/true);
  Read_Lock_Guard guard(m_lock);
  return isHiddenAt(m_byNEType, kAny, alarm) || isHiddenAt(m_byNEType, alarm.NEType, alarm) ||
         isHiddenAtOrAbove(object, alarm) || (!insideNE && isHiddenAtOrAbove(ne, alarm));
}

bool FMAlmShieldApiImpl::isHiddenAtOrAbove(std::string_view fdn, const AlmRecord_t& alarm) const {
  for (size_t length = fdn.size(); length != 0 && length != std::string_view::npos;
       length = fdn.rfind('.', length - 1)) {
    if (isHiddenAt(m_byObject, fdn.substr(0, length), alarm)) return true;
  }
  return false;
}

bool FMAlmShieldApiImpl::hasAllRules() const {
  Read_Lock_Guard guard(m_lock);
  return m_hasAllRules && !m_missedNotice.load();
}

int32_t FMAlmShieldApiImpl::loadRules(const StoredRules& read) {
  if (hasAllRules()) return Result::Ok;
  // A notice waits for the load, so that none falls between the reading and the replacing: one
  // that the rules read already show changes nothing when it comes after them.
  Write_Lock_Guard guard(m_lock);
  if (m_hasAllRules && !m_missedNotice.load()) return Result::Ok;
  // A notice missed while the rules are read makes the next use read them again.
  const bool missed = m_missedNotice.exchange(false);
  NameValueList stored;
  if (const int32_t result = read(stored); result != Result::Ok) {
    traceError("FMAlmShieldApiImpl::loadRules, the stored rules cannot be read: %d", result);
    if (missed) m_missedNotice.store(true);
    return result;
  }
  replace(stored);
  return Result::Ok;
}

void FMAlmShieldApiImpl::replaceAllRules(const NameValueList& rules) {
  Write_Lock_Guard guard(m_lock);
  replace(rules);
}

// A notice that cannot be followed, as when memory runs out, leaves the check to read the stored
// rules again at its next use.
void FMAlmShieldApiImpl::putRules(const NameValueList& rules) noexcept {
  Write_Lock_Guard guard(m_lock);
  try {
    for (const FMNameValue_t& rule : rules) put(rule);
  } catch (const std::exception& error) {
    traceError("FMAlmShieldApiImpl::putRules, the stored rules are read again: %s", error.what());
    m_hasAllRules = false;
  }
}

// Takes no lock, so that a rule manager may call it while it holds its own.
void FMAlmShieldApiImpl::missedNotice() noexcept { m_missedNotice.store(true); }

void FMAlmShieldApiImpl::removeRules(const NameValueList& rules) noexcept {
  Write_Lock_Guard guard(m_lock);
  try {
    for (const FMNameValue_t& rule : rules) remove(rule.Name);
  } catch (const std::exception& error) {
    traceError("FMAlmShieldApiImpl::removeRules, the stored rules are read again: %s",
               error.what());
    m_hasAllRules = false;
  }
}

void FMAlmShieldApiImpl::replace(const NameValueList& rules) {
  m_hasAllRules = false;  // Until all are in.
  m_byObject.clear();
  m_byNEType.clear();
  m_rules.clear();
  for (const FMNameValue_t& rule : rules) put(rule);
  m_hasAllRules = true;
}

void FMAlmShieldApiImpl::put(const FMNameValue_t& rule) {
  remove(rule.Name);
  const auto& held = m_rules[rule.Name] = std::make_unique<ShieldRule>(readRuleText(rule.Value));
  for (const std::string& object : held->objects()) m_byObject[object].push_back(held.get());
  for (const int32_t neType : held->neTypes()) m_byNEType[neType].push_back(held.get());
}

void FMAlmShieldApiImpl::remove(const std::string& id) {
  const auto held = m_rules.extract(id);
  if (!held) return;
  const ShieldRule* rule = held.mapped().get();
  unlist(m_byObject, rule->objects(), rule);
  unlist(m_byNEType, rule->neTypes(), rule);
}

}  // namespace Zovoru
