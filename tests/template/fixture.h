/*
 * Gives template tests short calls into the CUserTemplateLog singleton and ways to read back what
 * it stored. A test describes a template with a Draft, hands it to add or modify in the name of
 * some user, and then compares rows. Except for contentOf, the reading helpers query the tables
 * with SQL, so they do not rely on the class being tested.
 */
#pragma once

#include "fm/user_template_log.h"
#include "tests/support/fixtures.h"

namespace Zovoru::test {

class TemplateTest : public DatabaseTest {
 protected:
  static constexpr int8_t kType = 4;
  // Some flag tests compare the stored type with the literal 5, so they have to change together
  // with this value.
  static constexpr int8_t kOtherType = 5;

  // What matters of a template to most tests.
  struct Draft {
    // Designated initializers must keep the order of these fields: a test writes .autoOpen before
    // .addition, and .addition before .isShared.
    std::string name;
    int8_t type = kType;
    int8_t autoLoad = 0;
    int8_t autoOpen = 0;
    int32_t addition = 0;
    int8_t isShared = 0;
    std::string content = "content";
    std::string memo{};
  };

  static CUserTemplateLog& templates() { return *CUserTemplateLog::instance(); }
  // A key is the owner's name plus the template's name, so the same name under Bob is a different
  // template.
  static templateName_t alices(const std::string& name) { return {kAlice.UserName, name}; }

  static int32_t add(const ClientOPInfo_t& owner, const Draft& draft) {
    // The owner's name in the key is left empty, because the template goes to the client passed as
    // owner: add(kBob, ...) makes a template of Bob.
    return templates().AddUserTemplate(owner, {.type = draft.type,
                                               .autoLoad = draft.autoLoad,
                                               .autoOpen = draft.autoOpen,
                                               .isShared = draft.isShared,
                                               .key = {"", draft.name},
                                               .content = draft.content,
                                               .memo = draft.memo,
                                               .addition = draft.addition});
  }

  // These name a template of Alice.
  static int32_t modify(const ClientOPInfo_t& client, const Draft& draft) {
    // The whole draft is sent, so a field that a test leaves out goes as its default. For example,
    // {.name = "x"} also asks for type 4, no flags, not shared and the text "content".
    return templates().ModifyUserTemplate(client, draft.type, draft.autoLoad, draft.autoOpen,
                                          draft.isShared, alices(draft.name), draft.content,
                                          draft.addition, draft.memo);
  }
  static int32_t rename(const ClientOPInfo_t& client, const std::string& from,
                        const std::string& to) {
    return templates().ModifyUserTemplateName(client, alices(from), alices(to));
  }
  // This setter, setAutoOpen and setAddition share one signature so that tests can loop over
  // pointers to them.
  static int32_t setAutoLoad(const ClientOPInfo_t& client, const std::string& name, int8_t value,
                             int8_t type = kType) {
    return templates().SetUserTemplateAutoLoadAttr(client, type, alices(name), value);
  }
  static int32_t setAutoOpen(const ClientOPInfo_t& client, const std::string& name, int8_t value,
                             int8_t type = kType) {
    return templates().SetUserTemplateAutoOpenAttr(client, type, alices(name), value);
  }
  static int32_t setAddition(const ClientOPInfo_t& client, const std::string& name, int8_t value,
                             int8_t type = kType) {
    return templates().SetUserTemplateAdditionAttr(client, type, alices(name), value);
  }
  static int32_t setShared(const ClientOPInfo_t& client, const std::string& name, int8_t value) {
    return templates().SetUserTemplateSharedAttr(client, kType, alices(name), value);
  }
  static std::string contentOf(const std::string& name) {
    std::string content;
    EXPECT_OK(templates().GetUserSpecifiedTemplateContent(kAlice, alices(name), content));
    return content;
  }

  // The result and the number deleted.
  static std::pair<int32_t, uint32_t> remove(const ClientOPInfo_t& client,
                                             const std::list<templateName_t>& keys) {
    // Starts at a value no test would expect, so that a call which leaves the count unwritten is
    // noticed.
    uint32_t deleted = 99;
    const int32_t result = templates().DelUserTemplate(client, keys, deleted);
    return {result, deleted};
  }

  // Each as "owner id|name".
  static std::vector<std::string> stored() {
    return sql("select userId, name from tbl_user_template order by userId, name");
  }

  // Each as "name|autoLoad|autoOpen|addition".
  static std::vector<std::string> flagsOf(const ClientOPInfo_t& user) {
    // Rows of all owners and types are included but neither is shown, so tests tell rows apart by
    // template name.
    return sql(
        "select name, autoLoad, autoOpen, addition from tbl_user_template_attr where userid = " +
        std::to_string(user.UserID) + " order by name");
  }

  static auto bothTables() {
    // The fixed order makes two snapshots comparable, for checking that a call changed nothing.
    return std::pair(sql("select * from tbl_user_template order by userId, name"),
                     sql("select * from tbl_user_template_attr order by userid, ownerid, name"));
  }
};

}  // namespace Zovoru::test
