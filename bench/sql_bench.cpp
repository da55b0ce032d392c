/*
 * Times the fetching of a million rows through SACommand against the bare API of the database. The
 * floor creates the table on its own connection when the workload is constructed, and both sides
 * then run the same select and add up its column.
 */
#include "bench/bare.h"
#include "platform/sql/guard.h"

namespace Zovoru::bench {
namespace {

constexpr const char* kSelect = "select i from numbers";

template <class Bare>
struct SumOfNumbers {
  // The table must exist before the select can be prepared, so one function does both. It uses
  // bare, which therefore has to be declared before select.
  SumOfNumbers() : select(createNumbers(bare)) {}

  static typename Bare::Statement createNumbers(Bare& bare) {
    bare.execute(
        "create table numbers as with recursive n (i) as "
        "(select 1 union all select i + 1 from n where i < 1000000) select i from n");
    return bare.prepare(kSelect);
  }

  void run(int64_t& sum) {
    bare.forEachRow(select, [&](auto row) { sum += row.number(0); });
  }

  Bare bare;
  typename Bare::Statement select;
};

// A million one-column rows through SACommand.
class SqlFetch : public Workload {
 public:
  // Both sides add to their sums, so each round has to start from zero.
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
    std::visit([&](auto& floor) { floor.run(m_floorSum); }, m_floor);
  }

  // The numbers 1 to n add up to n(n + 1) / 2, here 1000000 * 1000001 / 2.
  void check() override { require(m_sum == 500000500000 && m_floorSum == m_sum, "sum"); }

 private:
  Floor<SumOfNumbers> m_floor = openFloor<SumOfNumbers>();
  int64_t m_sum = 0;
  int64_t m_floorSum = 0;
};

const bool registered = registerWorkload<SqlFetch>("sql-fetch", 1.25, 21);

}  // namespace
}  // namespace Zovoru::bench
