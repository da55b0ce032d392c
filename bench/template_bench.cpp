#include <string>

#include "bench/bare_sqlite.h"
#include "fm/user_template_log.h"
#include "platform/base/text.h"
#include "platform/host/platform.h"

namespace Zovoru::bench {
namespace {

constexpr int32_t kOwners = 200;
constexpr int32_t kTemplatesEach = 200;
constexpr int32_t kTemplates = kOwners * kTemplatesEach;

// Users are called "u" and their id; one of them is a super user.
struct NumberedUsers : RightsService {
  static constexpr int32_t kSuperUser = 1;

  std::optional<int32_t> userId(const std::string& name) const override {
    if (!name.starts_with('u')) return {};
    return parseNumber(std::string_view(name).substr(1));
  }
  std::optional<std::string> userName(int32_t id) const override { return nameOf(id); }
  bool isSuperUser(const SecurityToken& token) const override { return token.Value == "super"; }

  static std::string nameOf(int32_t id) { return "u" + LongToString(id); }
};

// A super user deletes every template of 200 users of 200 templates each, and one that does not
// exist, against deleting the same rows by key in one transaction, one prepared statement a table.
// The floor deletes a second set of the same shape, so that each side finds its rows in place.
class TemplateDelete : public Workload {
 public:
  TemplateDelete() {
    installHostServices({.rights = std::make_shared<NumberedUsers>()});
    m_insertTemplate =
        m_bare.prepare("insert into tbl_user_template values (?, ?, 4, 'level=critical', 1, '')");
    m_insertFlags =
        m_bare.prepare("insert into tbl_user_template_attr values (?, 0, 0, 1, ?, ?, 4)");
    m_deleteTemplate =
        m_bare.prepare(" delete from tbl_user_template where name = ? and userId = ?");
    m_deleteFlags =
        m_bare.prepare(" delete from tbl_user_template_attr where name = ? and ownerid = ?");
    for (int32_t owner = 0; owner < kOwners; ++owner) {
      for (int32_t i = 0; i < kTemplatesEach; ++i) {
        m_keys.push_back(
            {NumberedUsers::nameOf(kFirstOwner + owner), "template " + LongToString(i)});
      }
    }
    m_keys.push_back({NumberedUsers::nameOf(kFirstOwner), "missing"});
  }

  void prepare() override {
    m_bare.execute("begin");
    for (const int32_t first : {kFirstOwner, kFirstFloorOwner}) {
      for (int32_t owner = first; owner < first + kOwners; ++owner) {
        for (int32_t i = 0; i < kTemplatesEach; ++i) insertTemplate(owner, i);
      }
    }
    m_bare.execute("commit");
  }

  void run() override {
    m_result = CUserTemplateLog::instance()->DelUserTemplate(kCaller, m_keys, m_deleted);
  }

  void runFloor() override {
    m_bare.execute("begin");
    for (const auto& statement : {&m_deleteTemplate, &m_deleteFlags}) {
      for (int32_t owner = kFirstFloorOwner; owner < kFirstFloorOwner + kOwners; ++owner) {
        for (int32_t i = 0; i < kTemplatesEach; ++i) {
          const std::string name = "template " + LongToString(i);
          sqlite3_bind_text(statement->get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int(statement->get(), 2, owner);
          m_bare.run(*statement);
        }
      }
      const std::string missing = "missing";
      sqlite3_bind_text(statement->get(), 1, missing.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(statement->get(), 2, kFirstFloorOwner);
      m_bare.run(*statement);
    }
    m_bare.execute("commit");
  }

  void check() override {
    require(m_result == Result::Partial, "result");
    require(m_deleted == kTemplates, "count");
    for (const char* table : {"tbl_user_template", "tbl_user_template_attr"}) {
      int32_t rows = -1;
      m_bare.forEachRow(m_bare.prepare(std::string("select count(*) from ") + table),
                        [&](sqlite3_stmt* row) { rows = sqlite3_column_int(row, 0); });
      require(rows == 0, "rows left");
    }
  }

 private:
  static constexpr int32_t kFirstOwner = 1000;
  static constexpr int32_t kFirstFloorOwner = 2000;
  inline static const ClientOPInfo_t kCaller{1, "u1", NumberedUsers::kSuperUser, {"super"}};

  void insertTemplate(int32_t owner, int32_t i) {
    const std::string name = "template " + LongToString(i);
    sqlite3_bind_int(m_insertTemplate.get(), 1, owner);
    sqlite3_bind_text(m_insertTemplate.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
    m_bare.run(m_insertTemplate);
    sqlite3_bind_int(m_insertFlags.get(), 1, owner);
    sqlite3_bind_int(m_insertFlags.get(), 2, owner);
    sqlite3_bind_text(m_insertFlags.get(), 3, name.c_str(), -1, SQLITE_TRANSIENT);
    m_bare.run(m_insertFlags);
  }

  BareSqlite m_bare;
  BareSqlite::Statement m_insertTemplate{nullptr, sqlite3_finalize};
  BareSqlite::Statement m_insertFlags{nullptr, sqlite3_finalize};
  BareSqlite::Statement m_deleteTemplate{nullptr, sqlite3_finalize};
  BareSqlite::Statement m_deleteFlags{nullptr, sqlite3_finalize};
  std::list<templateName_t> m_keys;
  int32_t m_result = Result::Fail;
  uint32_t m_deleted = 0;
};

const bool registered = registerWorkload<TemplateDelete>("template-delete", 3);

}  // namespace
}  // namespace Zovoru::bench
