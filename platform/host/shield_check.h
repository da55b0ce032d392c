// Tells whether a shield rule hides an alarm. Its user has it load the stored rules before it asks,
// and it then follows their notices. Safe from any thread.
//
// An active rule hides an alarm when one of its NE sources covers it, and it meets each of the
// other conditions with one of that condition's values. An object covers everything below it. A
// pattern is plain text, found anywhere in the extended information. A rule's times say when it is
// in force, whenever the alarm occurred. Its delay and its priority play no part here.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/alarm/name_value.h"
#include "platform/alarm/record.h"
#include "platform/base/export.h"
#include "platform/base/singleton.h"

namespace Zovoru {

class ShieldRule;

class ZOVORU_PLATFORM_API FMAlmShieldApiImpl {
 public:
  static FMAlmShieldApiImpl* instance();

  // Reads all stored rules, in the form of their notices.
  using StoredRules = std::function<int32_t(NameValueList& rules)>;

  // Rules name objects in their stored form (see toStoredName), so the record's NE and object do
  // too, as the store holds them.
  bool isNeedShield(const AlmRecord_t& alarm) const;

  // Whether the check holds every stored rule, which it does from the first load on.
  bool hasAllRules() const;
  // Loads the stored rules unless the check holds them already. After a failure the check holds
  // what it held, and is asked to load again at its next use. The reader may take the locks of the
  // rules' writers, who send their notices after they have let go of them.
  [[nodiscard]] int32_t loadRules(const StoredRules& read);

  // These take rules as their notices carry them: the id as the name, the conditions as the value.
  // This one stands for a load.
  void replaceAllRules(const NameValueList& rules);
  // A rule replaces the one with its id.
  void putRules(const NameValueList& rules) noexcept;
  void removeRules(const NameValueList& rules) noexcept;
  // For a notice of a committed change that could not be made: the check reads the stored rules
  // again at its next use.
  void missedNotice() noexcept;

 private:
  template <class Source>
  using RulesBy = std::map<Source, std::vector<const ShieldRule*>, std::less<>>;

  friend class Singleton<FMAlmShieldApiImpl>;
  FMAlmShieldApiImpl();
  ~FMAlmShieldApiImpl();

  // These need m_lock.
  bool isHiddenAtOrAbove(std::string_view fdn, const AlmRecord_t& alarm) const;
  void replace(const NameValueList& rules);
  void put(const FMNameValue_t& rule);
  void remove(const std::string& id);

  static ACE_Thread_Mutex m_instanceMutex;
  static Singleton<FMAlmShieldApiImpl> m_instance;

  // It guards all that follows. The indexes spare an alarm the rules of other NEs.
  mutable RW_Lock m_lock;
  bool m_hasAllRules = false;
  std::atomic<bool> m_missedNotice = false;
  std::map<std::string, std::unique_ptr<const ShieldRule>> m_rules;  // By id.
  RulesBy<std::string> m_byObject;
  RulesBy<int32_t> m_byNEType;
};

}  // namespace Zovoru
