#include "bench/bare_sqlite.h"
#include "platform/sql/guard.h"

namespace Zovoru::bench {
namespace {

// A million one-column rows through SACommand.
class SqlFetch : public Workload {
 public:
  SqlFetch() {
    m_bare.execute(
        "create table numbers as with recursive n (i) as "
        "(select 1 union all select i + 1 from n where i < 1000000) select i from n");
    m_select = m_bare.prepare(kSelect);
  }

  void prepare() override { m_sum = m_floorSum = 0; }

  void run() override {
    const int32_t result = withConnection("SqlFetch", Result::Fail, [&](SAConnection& db) {
      SACommand select(db, kSelect);
      select.Execute();
      while (select.FetchNext()) m_sum += select.Field(1).asLong();
      return Result::Ok;
    });
    require(result == Result::Ok, "fetch");
  }

  void runFloor() override {
    m_bare.forEachRow(m_select, [&](auto* row) { m_floorSum += sqlite3_column_int(row, 0); });
  }

  void check() override { require(m_sum == 500000500000 && m_floorSum == m_sum, "sum"); }

 private:
  static constexpr const char* kSelect = "select i from numbers";

  BareSqlite m_bare;
  BareSqlite::Statement m_select{nullptr, sqlite3_finalize};
  int64_t m_sum = 0;
  int64_t m_floorSum = 0;
};

const bool registered = registerWorkload<SqlFetch>("sql-fetch", 1.25, 21);

}  // namespace
}  // namespace Zovoru::bench
