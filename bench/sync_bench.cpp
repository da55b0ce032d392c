#include <fmt/core.h>

#include <map>
#include <variant>
#include <vector>

#include "bench/bare_sqlite.h"
#include "fm/ne_synchronisation.h"
#include "fm/shield_rule_manager.h"
#include "platform/host/platform.h"

namespace Zovoru::bench {
namespace {

constexpr int32_t kNEs = 1000;
constexpr int32_t kNewAlarmsPerNE = 100;
constexpr int32_t kRules = 200;
// Each NE also reports this alarm, which the last rule hides.
constexpr int32_t kHiddenAlarm = 5000;

std::string fdnOfNE(int32_t number) { return fmt::format(".1.{}", number); }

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
    alarms = active.at(fdn);
    return DeviceAnswer::Done;
  }

  bool isGone(const std::string& fdn) const override { return !active.contains(fdn); }

  int32_t onNewAlarms(const AlmRecordPtrList& alarms) override {
    mediated += alarms.size();
    return Result::Ok;
  }
};

// Half of the rules concern every NE, and the others ten NEs each.
void addShieldRules() {
  QzFMAlarmShieldAttrList rules;
  for (int32_t rule = 1; rule <= kRules; ++rule) {
    FilterParam tenNEs{RuleKey::NE};
    for (int32_t i = 0; i < 10; ++i) tenNEs.Values.push_back(fdnOfNE((rule * 5 + i) % kNEs));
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
    addShieldRules();
    createFloorTable();
    startAfresh();
    synchronise();
    rememberStoredRows();
  }

  void prepare() override { startAfresh(); }

  void run() override { synchronise(); }

  void runFloor() override {
    for (size_t row = 0; row < m_rows.size();) {
      m_bare.execute("begin immediate");
      for (int32_t i = 0; i < kNewAlarmsPerNE; ++i) insert(m_rows[row++]);
      m_bare.execute("commit");
    }
  }

  void check() override {
    constexpr size_t kNewAlarms = size_t{kNEs} * kNewAlarmsPerNE;
    require(m_network->mediated == kNewAlarms, "mediated alarms");
    require(rowsOf("tbl_cur_alm") == kNewAlarms && rowsOf("floor_alm") == kNewAlarms, "rows");
  }

 private:
  using Row = std::vector<std::variant<int64_t, std::string>>;

  static std::string textAt(sqlite3_stmt* row, int column) {
    return reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  }

  // With the same columns and indexes.
  void createFloorTable() {
    std::string definition;
    m_bare.forEachRow(
        m_bare.prepare("select sql from sqlite_schema where tbl_name = 'tbl_cur_alm'"),
        [&](auto* row) { definition += textAt(row, 0) + ";"; });
    m_bare.execute(replaceString(definition, "tbl_cur_alm", "floor_alm"));
  }

  void startAfresh() {
    Settings chosen = *settings();
    chosen.nesSynchronisedPerSecond = 0;
    chosen.traceLevel = TraceLevel::Off;
    const auto extensions = std::make_shared<ExtensionRegistry>();
    extensions->add(kProductExtension, m_network);
    stopPlatform();
    m_bare.execute("delete from tbl_cur_alm; delete from tbl_fdn; delete from floor_alm");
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

  void rememberStoredRows() {
    m_bare.forEachRow(m_bare.prepare("select * from tbl_cur_alm order by LogId"), [&](auto* row) {
      Row& values = m_rows.emplace_back(sqlite3_column_count(row));
      for (int column = 0; column < std::ssize(values); ++column) {
        if (sqlite3_column_type(row, column) == SQLITE_TEXT) {
          values[column] = textAt(row, column);
        } else {
          values[column] = sqlite3_column_int64(row, column);
        }
      }
    });
    require(m_rows.size() == size_t{kNEs} * kNewAlarmsPerNE, "stored alarms");
    const StringList placeholders(m_rows.front().size(), "?");
    m_insert =
        m_bare.prepare("insert into floor_alm values (" + List2String(placeholders, ",") + ")");
  }

  void insert(const Row& row) {
    int position = 0;
    for (const auto& value : row) {
      if (const auto* text = std::get_if<std::string>(&value)) {
        sqlite3_bind_text(m_insert.get(), ++position, text->data(), static_cast<int>(text->size()),
                          SQLITE_STATIC);
      } else {
        sqlite3_bind_int64(m_insert.get(), ++position, std::get<int64_t>(value));
      }
    }
    m_bare.run(m_insert);
  }

  size_t rowsOf(const std::string& table) const {
    size_t count = 0;
    m_bare.forEachRow(m_bare.prepare("select count(*) from " + table),
                      [&](auto* row) { count = sqlite3_column_int(row, 0); });
    return count;
  }

  const std::shared_ptr<Network> m_network = std::make_shared<Network>();
  StringList m_fdns;
  BareSqlite m_bare;
  BareSqlite::Statement m_insert{nullptr, sqlite3_finalize};
  std::vector<Row> m_rows;
};

const bool registered = registerWorkload<SyncIntake>("sync-intake", 3.0, 5);

}  // namespace
}  // namespace Zovoru::bench
