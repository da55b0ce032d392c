// The SQL behind CUserTemplateLog, which describes the operations. It takes no lock: the caller
// keeps InitTemplate and each change apart from all other calls.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>

#include "fm/export.h"
#include "fm/user_template_types.h"
#include "platform/host/client.h"
#include "platform/tables/log.h"

namespace Zovoru {

class SAConnection;

namespace UserTemplate {
struct TemplateId;
struct Flags;
struct FlagChange;
}  // namespace UserTemplate

class ZOVORU_FM_API CUserTemplateLogImpl : public CLog {
 public:
  CUserTemplateLogImpl();
  CUserTemplateLogImpl(const CUserTemplateLogImpl&) = default;
  CUserTemplateLogImpl& operator=(const CUserTemplateLogImpl&) = default;
  ~CUserTemplateLogImpl() override;

  [[nodiscard]] int32_t InitTemplate(const std::string& table, int32_t capacity);
  // An earlier version left flag rows whose type is not their template's, and users with two
  // defaults of one type. This gives each row its template's type and leaves each user one default
  // of each type: the one whose row was in step, or else the first by owner id and name. Rows left
  // without flags go. It finds nothing to do once it has succeeded.
  [[nodiscard]] int32_t bringFlagRowsIntoStep() const;

  [[nodiscard]] int32_t GetUserAllTemplate(const ClientOPInfo_t& client,
                                           TemplateList& templates) const;
  [[nodiscard]] int32_t GetUserSharedTemplate(const ClientOPInfo_t& client, int8_t type,
                                              TemplateList& templates) const;
  [[nodiscard]] int32_t GetUserTemplateByAttr(const ClientOPInfo_t& client, int8_t type,
                                              const std::string& attribute, int32_t value,
                                              TemplateList& templates) const;
  [[nodiscard]] int32_t GetUserSpecifiedTemplateContent(const ClientOPInfo_t& client,
                                                        const templateName_t& key,
                                                        std::string& content) const;
  // Counts the templates that open when the user starts, whoever owns them.
  [[nodiscard]] int32_t GetUserDefaultStartTemplate(int32_t userId, int32_t& count,
                                                    SAConnection& db) const;

  [[nodiscard]] int32_t AddUserTemplate(const ClientOPInfo_t& client,
                                        const InnerTemplateInfo_t& added);
  [[nodiscard]] int32_t ModifyUserTemplate(const ClientOPInfo_t& client, int8_t type,
                                           int8_t autoLoad, int8_t autoOpen, int8_t isShared,
                                           const templateName_t& key, const std::string& content,
                                           int32_t addition, const std::string& memo);
  [[nodiscard]] int32_t ModifyUserTemplateName(const ClientOPInfo_t& client,
                                               const templateName_t& oldKey,
                                               const templateName_t& newKey);
  [[nodiscard]] int32_t DelUserTemplate(const ClientOPInfo_t& client,
                                        const std::list<templateName_t>& keys, uint32_t& deleted);

  [[nodiscard]] int32_t SetUserTemplateAutoLoadAttr(const ClientOPInfo_t& client, int8_t type,
                                                    const templateName_t& key, int8_t value);
  [[nodiscard]] int32_t SetUserTemplateAutoOpenAttr(const ClientOPInfo_t& client, int8_t type,
                                                    const templateName_t& key, int8_t value);
  [[nodiscard]] int32_t SetUserTemplateAdditionAttr(const ClientOPInfo_t& client, int8_t type,
                                                    const templateName_t& key, int8_t value);
  [[nodiscard]] int32_t SetUserTemplateSharedAttr(const ClientOPInfo_t& client, int8_t type,
                                                  const templateName_t& key, int8_t value);

 private:
  using TemplateId = UserTemplate::TemplateId;
  using Flags = UserTemplate::Flags;
  using FlagChange = UserTemplate::FlagChange;
  using FlagWriter = int32_t (CUserTemplateLogImpl::*)(const FlagChange&, SAConnection&) const;
  enum class FlagRows : uint8_t { WithoutFlags, OfOtherUsers };

  // TemplateExists, NoSuchTemplate or SelectFailed. `type`, when given, takes the template's type.
  [[nodiscard]] int32_t isExistTemplate(const TemplateId& id, SAConnection& db,
                                        int8_t* type = nullptr) const;
  [[nodiscard]] int32_t isExistTemplate(const TemplateId& id, int8_t type, SAConnection& db) const;
  // Ok also for a template that does not exist.
  [[nodiscard]] int32_t IsTemplatePermitted(const ClientOPInfo_t& client, const TemplateId& id,
                                            SAConnection& db) const;
  // Ok while there is room for one more.
  [[nodiscard]] int32_t isTemplateNumOverLimit(const ClientOPInfo_t& client,
                                               SAConnection& db) const;
  [[nodiscard]] int32_t isAutoOpenNumOverLimit(const ClientOPInfo_t& client,
                                               SAConnection& db) const;

  // Ok also when the user holds no flag row, which leaves `flags` as it is.
  [[nodiscard]] int32_t GetUserSpecifiedTemplateAttr(int32_t userId, const TemplateId& id,
                                                     std::optional<Flags>& flags,
                                                     SAConnection& db) const;
  [[nodiscard]] int32_t insertIntoTemplateAttr(SAConnection& db, int32_t userId, const Flags& flags,
                                               const TemplateId& id, int8_t type) const;
  [[nodiscard]] int32_t modifyDefaultTemplateToNotDefault(int32_t userId, int8_t type,
                                                          SAConnection& db) const;
  // NoSuchTemplate when it deleted no row.
  [[nodiscard]] int32_t DelUserTemplateAttr(const TemplateId& id, FlagRows rows,
                                            SAConnection& db) const;
  void dropRowsWithoutFlags(int32_t userId, SAConnection& db) const;
  [[nodiscard]] int32_t dropOtherUsersFlags(const TemplateId& id, SAConnection& db) const;

  // Steps of adding, modifying and renaming.
  [[nodiscard]] int32_t checkRoomFor(const ClientOPInfo_t& client, const InnerTemplateInfo_t& added,
                                     SAConnection& db) const;
  [[nodiscard]] int32_t checkRoomToOpen(const ClientOPInfo_t& client, const TemplateId& id,
                                        int8_t autoOpen, SAConnection& db) const;
  [[nodiscard]] int32_t checkNames(const TemplateId& id, const std::string& newName,
                                   SAConnection& db) const;
  [[nodiscard]] int32_t storeFlags(int32_t userId, const Flags& flags, const TemplateId& id,
                                   int8_t type, SAConnection& db) const;
  [[nodiscard]] int32_t retypeFlagRows(const TemplateId& id, int8_t type, int32_t callerId,
                                       SAConnection& db) const;

  // Steps of the flag setters.
  [[nodiscard]] int32_t changeFlag(FlagChange change, FlagWriter write, SAConnection& db) const;
  [[nodiscard]] int32_t writeAutoLoad(const FlagChange& change, SAConnection& db) const;
  [[nodiscard]] int32_t writeAutoOpen(const FlagChange& change, SAConnection& db) const;
  [[nodiscard]] int32_t writeAddition(const FlagChange& change, SAConnection& db) const;
  [[nodiscard]] int32_t writeFlag(const FlagChange& change, const char* assignment,
                                  const Flags& newRow, SAConnection& db) const;

  std::string m_attrTable;
  int32_t m_maxTemplatesOnBoard = 0;
};

}  // namespace Zovoru
