// The users' alarm templates and their flags on them. Everything lives in the database.
//
// Anybody may read a shared template and set his own flags on it. Only its owner and the super
// users may change a template, or use one that is not shared.
//
// Safe from any thread: queries run side by side, and each change runs alone. A change that fails
// has changed nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "fm/export.h"
#include "fm/user_template_types.h"
#include "platform/base/singleton.h"
#include "platform/host/client.h"
#include "platform/tables/log.h"

namespace Zovoru {

class CUserTemplateLogImpl;

class ZOVORU_FM_API CUserTemplateLog : public CLog {
 public:
  static CUserTemplateLog* instance();
  static void destroy();

  // Names the template table and reads the board's size from the settings, and brings into step
  // the flag rows that an earlier version left (see CUserTemplateLogImpl::bringFlagRowsIntoStep).
  // A new instance has done so already.
  [[nodiscard]] int32_t InitTemplate(const std::string& table, int32_t capacity);

  // Listings are ordered by owner id, then by name.

  // The caller's own templates, but only those on which he holds a flag row.
  [[nodiscard]] int32_t GetUserAllTemplate(const ClientOPInfo_t& client,
                                           TemplateList& templates) const;
  // The other users' templates that the caller may use.
  [[nodiscard]] int32_t GetUserSharedTemplate(const ClientOPInfo_t& client, int8_t type,
                                              TemplateList& templates) const;
  // The templates on which the caller's flag row holds `value` in the column `attribute`, such as
  // "autoOpen".
  [[nodiscard]] int32_t GetUserTemplateByAttr(const ClientOPInfo_t& client, int8_t type,
                                              const std::string& attribute, int32_t value,
                                              TemplateList& templates) const;
  // A failed read gives NoSuchTemplate too.
  [[nodiscard]] int32_t GetUserSpecifiedTemplateContent(const ClientOPInfo_t& client,
                                                        const templateName_t& key,
                                                        std::string& content) const;

  // Adding and modifying store the addition as given: only its setter keeps the board's rules.
  [[nodiscard]] int32_t AddUserTemplate(const ClientOPInfo_t& client,
                                        const InnerTemplateInfo_t& added);
  // Replaces all but the name, and the caller's flags. It checks no sizes.
  [[nodiscard]] int32_t ModifyUserTemplate(const ClientOPInfo_t& client, int8_t type,
                                           int8_t autoLoad, int8_t autoOpen, int8_t isShared,
                                           const templateName_t& key, const std::string& content,
                                           int32_t addition, const std::string& memo);
  // The owner stays, whoever the new key names.
  [[nodiscard]] int32_t ModifyUserTemplateName(const ClientOPInfo_t& client,
                                               const templateName_t& oldKey,
                                               const templateName_t& newKey);
  // Partial when some keys deleted nothing. Unless the caller is a super user, a key names his own
  // template when it gives his name or no owner, and deletes nothing when it names another owner,
  // known or not: not even the caller's own template of that name.
  [[nodiscard]] int32_t DelUserTemplate(const ClientOPInfo_t& client,
                                        const std::list<templateName_t>& keys, uint32_t& deleted);

  // These three change a flag of the caller. `type` must be that of his flag row, if he has one,
  // and for the addition that of the template too.
  [[nodiscard]] int32_t SetUserTemplateAutoLoadAttr(const ClientOPInfo_t& client, int8_t type,
                                                    const templateName_t& key, int8_t value);
  [[nodiscard]] int32_t SetUserTemplateAutoOpenAttr(const ClientOPInfo_t& client, int8_t type,
                                                    const templateName_t& key, int8_t value);
  // The value 3 moves here from the template that held it, which keeps 1.
  [[nodiscard]] int32_t SetUserTemplateAdditionAttr(const ClientOPInfo_t& client, int8_t type,
                                                    const templateName_t& key, int8_t value);

  // Unsharing drops the flags of all users but the owner and the administrators.
  [[nodiscard]] int32_t SetUserTemplateSharedAttr(const ClientOPInfo_t& client, int8_t type,
                                                  const templateName_t& key, int8_t value);

 protected:
  CUserTemplateLog();
  ~CUserTemplateLog() override;

 private:
  friend class Singleton<CUserTemplateLog>;

  static ACE_Thread_Mutex m_dmtx;
  static Singleton<CUserTemplateLog> _instance;

  // Brings the flag rows into step unless that has been done. Each call begins with it, so that a
  // start without the database leaves them to the first call that reaches it. Takes m_lock.
  void keepFlagRowsInStep() const;

  mutable RW_Lock m_lock;
  const std::unique_ptr<CUserTemplateLogImpl> m_impl;  // It and its tables are guarded by m_lock.
  mutable std::atomic<bool> m_flagRowsInStep = false;  // Set under m_lock.
};

}  // namespace Zovoru
