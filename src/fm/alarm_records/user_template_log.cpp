/*
 * Gives the process one shared entry point to the stored user templates and passes the work on to
 * CUserTemplateLogImpl. A read or change first goes through keepFlagRowsInStep, then takes m_lock,
 * shared for reads and exclusive for changes, and only then calls the implementation. The body
 * runs inside answeringOutOfMemory, with the guard local to the lambda, so the lock is released
 * before the wrapper gets control back, by a return or by an exception. m_flagRowsInStep is the
 * state that the calls share: it records whether bringFlagRowsIntoStep has succeeded.
 */
#include "fm/user_template_log.h"

#include <tuple>

#include "fm/user_template_log_impl.h"
#include "platform/base/memory.h"

namespace Zovoru {
namespace {

constexpr const char* kTemplateTable = "tbl_user_template";
constexpr int32_t kCapacity = 2000000;

}  // namespace

// Has to stay above _instance: statics of one translation unit are initialised in the order of
// their definitions, and the singleton is built with this mutex.
ACE_Thread_Mutex CUserTemplateLog::m_dmtx;
Singleton<CUserTemplateLog> CUserTemplateLog::_instance{m_dmtx};

CUserTemplateLog* CUserTemplateLog::instance() { return _instance.get(); }

void CUserTemplateLog::destroy() { _instance.destroy(); }

// The implementation exists before the body runs, since InitTemplate uses m_impl at once. A
// failure to bring the flag rows into step does not show in the ignored result; it leaves
// m_flagRowsInStep false, and the next call tries again.
CUserTemplateLog::CUserTemplateLog() : m_impl(std::make_unique<CUserTemplateLogImpl>()) {
  std::ignore = InitTemplate(kTemplateTable, kCapacity);  // It refuses only bad arguments.
}

CUserTemplateLog::~CUserTemplateLog() = default;

// Returns only the outcome of the implementation's own setup. Bringing the flag rows into step is
// tried only after that setup gave Ok, and its failure is kept in m_flagRowsInStep, not reported,
// so Ok here does not prove that the rows are in step.
int32_t CUserTemplateLog::InitTemplate(const std::string& table, int32_t capacity) {
  const Write_Lock_Guard guard(m_lock);
  const int32_t result = m_impl->InitTemplate(table, capacity);
  m_flagRowsInStep = result == Result::Ok && m_impl->bringFlagRowsIntoStep() == Result::Ok;
  return result;
}

// The first test spares the usual call the exclusive lock. The second is needed because another
// thread may have done the work while this one waited for the lock. A failed attempt leaves the
// flag false: the current request still goes on, and the next one tries once more.
void CUserTemplateLog::keepFlagRowsInStep() const {
  if (m_flagRowsInStep) return;
  const Write_Lock_Guard guard(m_lock);
  if (!m_flagRowsInStep) m_flagRowsInStep = m_impl->bringFlagRowsIntoStep() == Result::Ok;
}

int32_t CUserTemplateLog::GetUserAllTemplate(const ClientOPInfo_t& client,
                                             TemplateList& templates) const {
  return answeringOutOfMemory("CUserTemplateLog::GetUserAllTemplate", [&]() -> int32_t {
    // Must come before the guard, because it may take m_lock for writing itself, which it could
    // not do while this thread holds the lock for reading. The same order holds in the methods
    // below.
    keepFlagRowsInStep();
    const Read_Lock_Guard guard(m_lock);
    return m_impl->GetUserAllTemplate(client, templates);
  });
}

int32_t CUserTemplateLog::GetUserSharedTemplate(const ClientOPInfo_t& client, int8_t type,
                                                TemplateList& templates) const {
  return answeringOutOfMemory("CUserTemplateLog::GetUserSharedTemplate", [&]() -> int32_t {
    keepFlagRowsInStep();
    const Read_Lock_Guard guard(m_lock);
    return m_impl->GetUserSharedTemplate(client, type, templates);
  });
}

int32_t CUserTemplateLog::GetUserTemplateByAttr(const ClientOPInfo_t& client, int8_t type,
                                                const std::string& attribute, int32_t value,
                                                TemplateList& templates) const {
  return answeringOutOfMemory("CUserTemplateLog::GetUserTemplateByAttr", [&]() -> int32_t {
    keepFlagRowsInStep();
    const Read_Lock_Guard guard(m_lock);
    return m_impl->GetUserTemplateByAttr(client, type, attribute, value, templates);
  });
}

int32_t CUserTemplateLog::GetUserSpecifiedTemplateContent(const ClientOPInfo_t& client,
                                                          const templateName_t& key,
                                                          std::string& content) const {
  return answeringOutOfMemory(
      "CUserTemplateLog::GetUserSpecifiedTemplateContent", [&]() -> int32_t {
        keepFlagRowsInStep();
        const Read_Lock_Guard guard(m_lock);
        return m_impl->GetUserSpecifiedTemplateContent(client, key, content);
      });
}

int32_t CUserTemplateLog::AddUserTemplate(const ClientOPInfo_t& client,
                                          const InnerTemplateInfo_t& added) {
  return answeringOutOfMemory("CUserTemplateLog::AddUserTemplate", [&]() -> int32_t {
    keepFlagRowsInStep();
    // Exclusive because the implementation checks the limits and then inserts. With a shared lock,
    // two threads could both count 199 templates for a user and both insert, leaving 201 where 200
    // is the limit.
    const Write_Lock_Guard guard(m_lock);
    return m_impl->AddUserTemplate(client, added);
  });
}

int32_t CUserTemplateLog::ModifyUserTemplate(const ClientOPInfo_t& client, int8_t type,
                                             int8_t autoLoad, int8_t autoOpen, int8_t isShared,
                                             const templateName_t& key, const std::string& content,
                                             int32_t addition, const std::string& memo) {
  return answeringOutOfMemory("CUserTemplateLog::ModifyUserTemplate", [&]() -> int32_t {
    keepFlagRowsInStep();
    const Write_Lock_Guard guard(m_lock);
    return m_impl->ModifyUserTemplate(client, type, autoLoad, autoOpen, isShared, key, content,
                                      addition, memo);
  });
}

int32_t CUserTemplateLog::ModifyUserTemplateName(const ClientOPInfo_t& client,
                                                 const templateName_t& oldKey,
                                                 const templateName_t& newKey) {
  return answeringOutOfMemory("CUserTemplateLog::ModifyUserTemplateName", [&]() -> int32_t {
    keepFlagRowsInStep();
    // The check that the new name is free and the two updates belong under one exclusive lock;
    // otherwise two renames in this process could both find the same name free.
    const Write_Lock_Guard guard(m_lock);
    return m_impl->ModifyUserTemplateName(client, oldKey, newKey);
  });
}

int32_t CUserTemplateLog::DelUserTemplate(const ClientOPInfo_t& client,
                                          const std::list<templateName_t>& keys,
                                          uint32_t& deleted) {
  return answeringOutOfMemory("CUserTemplateLog::DelUserTemplate", [&]() -> int32_t {
    keepFlagRowsInStep();
    const Write_Lock_Guard guard(m_lock);
    return m_impl->DelUserTemplate(client, keys, deleted);
  });
}

int32_t CUserTemplateLog::SetUserTemplateAutoLoadAttr(const ClientOPInfo_t& client, int8_t type,
                                                      const templateName_t& key, int8_t value) {
  return answeringOutOfMemory("CUserTemplateLog::SetUserTemplateAutoLoadAttr", [&]() -> int32_t {
    keepFlagRowsInStep();
    const Write_Lock_Guard guard(m_lock);
    return m_impl->SetUserTemplateAutoLoadAttr(client, type, key, value);
  });
}

int32_t CUserTemplateLog::SetUserTemplateAutoOpenAttr(const ClientOPInfo_t& client, int8_t type,
                                                      const templateName_t& key, int8_t value) {
  return answeringOutOfMemory("CUserTemplateLog::SetUserTemplateAutoOpenAttr", [&]() -> int32_t {
    keepFlagRowsInStep();
    const Write_Lock_Guard guard(m_lock);
    return m_impl->SetUserTemplateAutoOpenAttr(client, type, key, value);
  });
}

// The value is an int8_t here and so spans -128 to 127, while ModifyUserTemplate takes the
// addition as an int32_t.
int32_t CUserTemplateLog::SetUserTemplateAdditionAttr(const ClientOPInfo_t& client, int8_t type,
                                                      const templateName_t& key, int8_t value) {
  return answeringOutOfMemory("CUserTemplateLog::SetUserTemplateAdditionAttr", [&]() -> int32_t {
    keepFlagRowsInStep();
    const Write_Lock_Guard guard(m_lock);
    return m_impl->SetUserTemplateAdditionAttr(client, type, key, value);
  });
}

int32_t CUserTemplateLog::SetUserTemplateSharedAttr(const ClientOPInfo_t& client, int8_t type,
                                                    const templateName_t& key, int8_t value) {
  return answeringOutOfMemory("CUserTemplateLog::SetUserTemplateSharedAttr", [&]() -> int32_t {
    keepFlagRowsInStep();
    const Write_Lock_Guard guard(m_lock);
    return m_impl->SetUserTemplateSharedAttr(client, type, key, value);
  });
}

}  // namespace Zovoru
