/*
 * Times the first synchronisation of 1000 simulated NEs against inserting the same rows directly
 * into floor_alm, a copy of tbl_cur_alm. The SyncIntake constructor builds the network, adds the
 * shield rules and synchronises once, untimed; Intake then keeps the stored rows as the floor's
 * input. Before each round startAfresh stops the platform, empties the tables and starts it again,
 * so that both sides begin with nothing stored. Intake::rememberStoredRows must come before
 * Intake::run, as it prepares the insert statement.
 */
#include <fmt/core.h>

#include <map>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "bench/bare.h"
#include "fm/ne_synchronisation.h"
#include "fm/shield_rule_manager.h"
#include "platform/host/platform.h"

namespace Zovoru::bench {
namespace {

// With 100 new alarms each, 100,000 rows must be stored; the 1000 hidden alarms come on top and
// must not be.
constexpr int32_t kNEs = 1000;
constexpr int32_t kNewAlarmsPerNE = 100;
constexpr int32_t kRules = 200;
// Each NE also reports this alarm, which the last rule hides.
constexpr int32_t kHiddenAlarm = 5000;

using Row = std::vector<std::variant<int64_t, std::string>>;

std::string fdnOfNE(int32_t number) { return fmt::format(".1.{}", number); }

// Derived from the two numbers alone, so each run sees the same alarms. NE 5 with id 37 gives FDN
// ".1.5.7", "Board 7" and level 1 + 37 % 4 = 2. The level stays within 1 to 4, the levels that the
// shield rules list.
AlmRecord_t alarmOf(int32_t number, int32_t id) {
  const std::string ne = fdnOfNE(number);
  return {.LogType = RecordType::SynchronisedAlarm,
          .NE = {ne},
          .NEType = 7,
          .FDN = fmt::format("{}.{}", ne, id % 10),
          .MoName = fmt::format("Board {}", id % 10),
          .AlarmInfo = {7, id},
          .Level = static_cast<int8_t>(1 + id % 4),
          .OccurUtc = 1700000000 + number * kNewAlarmsPerNE + id,
          .AgentCsn = id,
          .ExtendInfo = fmt::format("Port {} has lost its signal", id)};
}

struct Network : DEVBusinessExtension, NEInventory, Mediation {
  std::map<std::string, AlmRecordPtrList> active;
  size_t mediated = 0;

  int32_t getNeActiveAlarm(const ITOpInfo& /*caller*/, const std::string& fdn,
                           AlmRecordPtrList& alarms, int32_t /*mode*/) override {
    // Replaces whatever the list held. An FDN without an entry makes at() throw.
    alarms = active.at(fdn);
    return DeviceAnswer::Done;
  }

  bool isGone(const std::string& fdn) const override { return !active.contains(fdn); }

  int32_t onNewAlarms(const AlmRecordPtrList& alarms) override {
    // Adds up over calls, so the total in check does not depend on how the alarms are split into
    // batches.
    mediated += alarms.size();
    return Result::Ok;
  }
};

// Half of the rules concern every NE, and the others ten NEs each.
void addShieldRules() {
  QzFMAlarmShieldAttrList rules;
  for (int32_t rule = 1; rule <= kRules; ++rule) {
    FilterParam tenNEs{RuleKey::NE};
    // Odd rules are the ones that use this list. Rule 1 takes NEs 5 to 14, rule 3 takes 15 to 24,
    // and rule 199 wraps round to take 995 to 999 and 0 to 4, so each NE is in exactly one of
    // these lists.
    for (int32_t i = 0; i < 10; ++i) tenNEs.Values.push_back(fdnOfNE((rule * 5 + i) % kNEs));
    // The alarm ids run from 4801 for rule 1 to 5000 for rule 200, clear of the new alarms' 1 to
    // 100. Rule 200 is even, so the one rule that matches an alarm covers all NEs, while the other
    // 199 still have to be considered.
    rules.push_back({.Params = {rule % 2 ? tenNEs : FilterParam{RuleKey::NEType, {kAllNETypes}},
                                {RuleKey::Info, {"7", LongToString(kHiddenAlarm - kRules + rule)}},
                                {RuleKey::Level, {"1", "2", "3", "4"}},
                                {RuleKey::Active, {"1"}}}});
  }
  uint32_t failed = 0;
  const StringList owners(kRules, "bench");
  require(
      QzFMAlarmShieldManager::instance()->addAlarmShieldAttr(rules, owners, failed) == Result::Ok,
      "rules");
}

// What the first synchronisation stores, written the plainest way: one transaction per NE.
template <class Bare>
struct Intake {
  static constexpr bool kPostgres = std::is_same_v<Bare, BarePostgres>;

  // With the same columns and indexes.
  Intake() {
    if constexpr (kPostgres) {
      bare.execute("create table floor_alm (like tbl_cur_alm including all)");
    } else {
      std::string definition;
      // The schema table holds one row for the table and one for each index, here joined into a
      // script. Index names are unique within a SQLite database, so the replacement has to change
      // them along with the table name.
      bare.forEachRow(bare.prepare("select sql from sqlite_schema where tbl_name = 'tbl_cur_alm'"),
                      [&](auto row) { definition += std::string(row.text(0)) + ";"; });
      bare.execute(replaceString(definition, "tbl_cur_alm", "floor_alm"));
    }
  }

  void rememberStoredRows() {
    bare.forEachRow(bare.prepare("select * from tbl_cur_alm order by LogId"), [&](auto row) {
      Row& values = rows.emplace_back(row.columns());
      for (int column = 0; column < std::ssize(values); ++column) {
        if (row.isText(column)) {
          values[column] = std::string(row.text(column));
        } else {
          values[column] = row.number(column);
        }
      }
    });
    // Also guards what follows: rows.front() exists, and run can step through the rows in hundreds
    // without passing the end.
    require(rows.size() == size_t{kNEs} * kNewAlarmsPerNE, "stored alarms");
    // One placeholder a column: three columns would give "(?,?,?)". PostgreSQL gets this group 100
    // times over, SQLite once.
    const std::string one = "(" + List2String(StringList(rows.front().size(), "?"), ",") + ")";
    // PostgreSQL takes the rows of one NE in one statement, and so in one round trip.
    const StringList many(kPostgres ? kNewAlarmsPerNE : 1, one);
    insert.emplace(bare.prepare("insert into floor_alm values " + List2String(many, ",")));
  }

  void run() {
    if constexpr (kPostgres) {
      std::vector<const char*> values;
      for (size_t row = 0; row < rows.size(); row += kNewAlarmsPerNE) {
        values.clear();
        for (size_t i = row; i < row + kNewAlarmsPerNE; ++i) {
          // std::get throws if the value is a number, so on PostgreSQL rememberStoredRows must
          // have kept all columns as text. The pointers lead into rows, which must not change
          // before the statement has run.
          for (const auto& value : rows[i]) values.push_back(std::get<std::string>(value).c_str());
        }
        // A single statement is a transaction of its own, so no begin or commit is needed here.
        bare.forEachRowOf(*insert, values, [](auto) {});
      }
    } else {
      // The inner loop advances row, 100 at a time, which makes 1000 transactions.
      for (size_t row = 0; row < rows.size();) {
        bare.execute("begin immediate");
        for (int32_t i = 0; i < kNewAlarmsPerNE; ++i) insertOne(rows[row++]);
        bare.execute("commit");
      }
    }
  }

  void insertOne(const Row& row) {
    // SQLite numbers its parameters from 1, hence the increment before use.
    int position = 0;
    for (const auto& value : row) {
      std::visit([&](const auto& given) { bare.bind(*insert, ++position, given); }, value);
    }
    bare.run(*insert);
  }

  size_t rowsOf(const std::string& table) {
    size_t count = 0;
    bare.forEachRow(bare.prepare("select count(*) from " + table),
                    [&](auto row) { count = row.number(0); });
    return count;
  }

  // Declared before insert, so that the statement is destroyed before the connection it was
  // prepared on.
  Bare bare;
  // Empty until rememberStoredRows has seen how many columns a row has.
  std::optional<typename Bare::Statement> insert;
  std::vector<Row> rows;
};

// The first synchronisation of a whole network, against inserting the rows that it stores.
class SyncIntake : public Workload {
 public:
  SyncIntake() {
    for (int32_t ne = 0; ne < kNEs; ++ne) {
      AlmRecordPtrList& alarms = m_network->active[m_fdns.emplace_back(fdnOfNE(ne))];
      for (int32_t id = 1; id <= kNewAlarmsPerNE; ++id) {
        alarms.push_back(makeRecordPtr(alarmOf(ne, id)));
      }
      alarms.push_back(makeRecordPtr(alarmOf(ne, kHiddenAlarm)));
    }
    // Added once, before the first restart. startAfresh leaves the rules' tables alone, so the
    // rules hold in all rounds.
    addShieldRules();
    startAfresh();
    synchronise();
    std::visit([](auto& floor) { floor.rememberStoredRows(); }, m_floor);
  }

  void prepare() override { startAfresh(); }

  void run() override { synchronise(); }

  void runFloor() override {
    std::visit([](auto& floor) { floor.run(); }, m_floor);
  }

  void check() override {
    constexpr size_t kNewAlarms = size_t{kNEs} * kNewAlarmsPerNE;
    require(m_network->mediated == kNewAlarms, "mediated alarms");
    const auto rowsOf = [&](const char* table) {
      return std::visit([&](auto& floor) { return floor.rowsOf(table); }, m_floor);
    };
    require(rowsOf("tbl_cur_alm") == kNewAlarms && rowsOf("floor_alm") == kNewAlarms, "rows");
  }

 private:
  // The order matters: the tables are emptied through the floor's connection while the platform is
  // stopped, so the restarted platform cannot carry over alarms or FDN ids from the round before.
  void startAfresh() {
    Settings chosen = *settings();
    chosen.nesSynchronisedPerSecond = 0;
    chosen.traceLevel = TraceLevel::Off;
    const auto extensions = std::make_shared<ExtensionRegistry>();
    extensions->add(kProductExtension, m_network);
    stopPlatform();
    std::visit(
        [](auto& floor) {
          floor.bare.execute("delete from tbl_cur_alm; delete from tbl_fdn; delete from floor_alm");
        },
        m_floor);
    m_network->mediated = 0;
    require(startPlatform(chosen, {.mediation = m_network,
                                   .inventory = m_network,
                                   .extensions = extensions}) == Result::Ok,
            "start");
  }

  void synchronise() {
    FailedNEs failures;
    const int32_t result = QzFMAlmSynOperatorWrapper::Instance()->SynNEList(
        m_fdns, failures, QzFMAlmSynOperatorWrapper::kNoTask, nullptr, SynMode::Timed);
    require(result == Result::Ok, "synchronise");
  }

  const std::shared_ptr<Network> m_network = std::make_shared<Network>();
  StringList m_fdns;
  // Intake's constructor copies the definition of tbl_cur_alm, which must exist by then; it does,
  // because a workload is constructed with the platform started.
  Floor<Intake> m_floor = openFloor<Intake>();
};

// May take 3 times the floor's time on SQLite and twice on PostgreSQL, measured over 5 rounds
// instead of the default 11. The variable exists for its initialiser, which does the registering.
const bool registered = registerWorkload<SyncIntake>("sync-intake", {3.0, 2.0}, 5);

}  // namespace
}  // namespace Zovoru::bench
