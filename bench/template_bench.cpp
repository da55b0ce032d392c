/*
 * Times the deletion of 40,000 user templates through CUserTemplateLog against deleting an equal
 * set by key with bare SQL. Before each round prepare inserts both sets, told apart by owner: 1000
 * to 1199 for the library, 2000 to 2199 for the floor. Each side deletes its own set and also asks
 * for one template that does not exist. Since the two sets share their tables, check can find them
 * empty only after both sides have run.
 */
#include <array>
#include <string>
#include <type_traits>

#include "bench/bare.h"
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

  // "u1000" is user 1000; a name that does not start with "u" belongs to nobody.
  std::optional<int32_t> userId(const std::string& name) const override {
    if (!name.starts_with('u')) return {};
    return parseNumber(std::string_view(name).substr(1));
  }
  std::optional<std::string> userName(int32_t id) const override { return nameOf(id); }
  // The token alone decides, so kCaller must carry "super" to be allowed to delete other users'
  // templates.
  bool isSuperUser(const SecurityToken& token) const override { return token.Value == "super"; }

  static std::string nameOf(int32_t id) { return "u" + LongToString(id); }
};

constexpr int32_t kFirstOwner = 1000;
// Must lie at least kOwners above kFirstOwner, or the two sets would overlap.
constexpr int32_t kFirstFloorOwner = 2000;

std::string templateName(int32_t i) { return "template " + LongToString(i); }

// Deletes the floor's set by key in one transaction: one prepared statement a table, run for each
// key on SQLite, and run once with all keys on PostgreSQL, where each run is a round trip.
template <class Bare>
struct KeyDelete {
  static constexpr bool kPostgres = std::is_same_v<Bare, BarePostgres>;

  // Both sets, in one statement a table.
  void insertBothSets() {
    // Counts i from 0 to 79,999, one number for each template of both sets.
    const std::string numbers =
        "with recursive n (i) as (select 0 union all select i + 1 from n "
        "where i < " +
        LongToString(2 * kTemplates - 1) + ") ";
    // Integer division gives each owner 200 consecutive numbers. In the second half i / 200
    // already starts at 200, which is why kOwners is taken off: i = 40,350 gives 1800 + 201 =
    // 2001, and the name below becomes "template 150".
    const std::string owner = "(case when i < " + LongToString(kTemplates) + " then " +
                              LongToString(kFirstOwner) + " else " +
                              LongToString(kFirstFloorOwner - kOwners) + " end + i / " +
                              LongToString(kTemplatesEach) + ")";
    // Has to spell names exactly as templateName does, since both sides delete by that name.
    const std::string name = "('template ' || (i % " + LongToString(kTemplatesEach) + "))";
    bare.execute(numbers + "insert into tbl_user_template select " + owner + ", " + name +
                 ", 4, 'level=critical', 1, '' from n");
    bare.execute(numbers + "insert into tbl_user_template_attr select " + owner + ", 0, 0, 1, " +
                 owner + ", " + name + ", 4 from n");
  }

  void run() {
    bare.execute("begin");
    if constexpr (kPostgres) {
      // Two array literals of 40,001 elements, in step: the n-th name belongs to the n-th owner.
      // The loop leaves a comma after each element, so the missing template closes both arrays
      // without a stray one.
      std::string names = "{";
      std::string owners = "{";
      for (int32_t owner = kFirstFloorOwner; owner < kFirstFloorOwner + kOwners; ++owner) {
        for (int32_t i = 0; i < kTemplatesEach; ++i) {
          names += "\"" + templateName(i) + "\",";
          owners += LongToString(owner) + ",";
        }
      }
      names += "\"missing\"}";
      owners += LongToString(kFirstFloorOwner) + "}";
      for (const auto& statement : deletes) bare.run(statement, names, owners);
    } else {
      // 40,001 runs for each table, all inside the one transaction.
      for (const auto& statement : deletes) {
        for (int32_t owner = kFirstFloorOwner; owner < kFirstFloorOwner + kOwners; ++owner) {
          for (int32_t i = 0; i < kTemplatesEach; ++i) bare.run(statement, templateName(i), owner);
        }
        bare.run(statement, std::string("missing"), kFirstFloorOwner);
      }
    }
    bare.execute("commit");
  }

  int64_t rowsOf(const std::string& table) {
    // If no row came back, -1 would fail the check instead of passing for an empty table.
    int64_t rows = -1;
    bare.forEachRow(bare.prepare("select count(*) from " + table),
                    [&](auto row) { rows = row.number(0); });
    return rows;
  }

  // Both forms take the name first and the owner second, the order in which run passes them. On
  // PostgreSQL unnest pairs the two arrays by position, so a name is deleted only for its own
  // owner.
  typename Bare::Statement deleting(const char* table, const char* ownerColumn) {
    const std::string where = kPostgres ? std::string("(name, ") + ownerColumn +
                                              ") in (select * from unnest(?::text[], ?::integer[]))"
                                        : std::string("name = ? and ") + ownerColumn + " = ?";
    return bare.prepare(std::string(" delete from ") + table + " where " + where);
  }

  // Must stay ahead of deletes, whose initialisers already prepare statements on this connection.
  Bare bare;
  std::array<typename Bare::Statement, 2> deletes{deleting("tbl_user_template", "userId"),
                                                  deleting("tbl_user_template_attr", "ownerid")};
};

// A super user deletes every template of 200 users of 200 templates each, and one that does not
// exist. The floor deletes a second set of the same shape, so that each side finds its rows in
// place.
class TemplateDelete : public Workload {
 public:
  TemplateDelete() {
    installHostServices({.rights = std::make_shared<NumberedUsers>()});
    for (int32_t owner = 0; owner < kOwners; ++owner) {
      for (int32_t i = 0; i < kTemplatesEach; ++i) {
        m_keys.push_back({NumberedUsers::nameOf(kFirstOwner + owner), templateName(i)});
      }
    }
    // Makes the expected result Partial instead of Ok, while the expected count stays at 40,000.
    m_keys.push_back({NumberedUsers::nameOf(kFirstOwner), "missing"});
  }

  void prepare() override {
    std::visit([](auto& floor) { floor.insertBothSets(); }, m_floor);
  }

  void run() override {
    // The answers are kept for check, outside the timed part. m_deleted is not reset between
    // rounds, so check relies on the call setting the count, not adding to it.
    m_result = CUserTemplateLog::instance()->DelUserTemplate(kCaller, m_keys, m_deleted);
  }

  void runFloor() override {
    std::visit([](auto& floor) { floor.run(); }, m_floor);
  }

  void check() override {
    require(m_result == Result::Partial, "result");
    require(m_deleted == kTemplates, "count");
    for (const char* table : {"tbl_user_template", "tbl_user_template_attr"}) {
      const auto rows = std::visit([&](auto& floor) { return floor.rowsOf(table); }, m_floor);
      require(rows == 0, "rows left");
    }
  }

 private:
  inline static const ClientOPInfo_t kCaller{1, "u1", NumberedUsers::kSuperUser, {"super"}};

  Floor<KeyDelete> m_floor = openFloor<KeyDelete>();
  std::list<templateName_t> m_keys;
  int32_t m_result = Result::Fail;
  uint32_t m_deleted = 0;
};

// The single 3 is the limit on both databases, and the rounds stay at the default 11.
const bool registered = registerWorkload<TemplateDelete>("template-delete", 3);

}  // namespace
}  // namespace Zovoru::bench
