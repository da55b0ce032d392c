/*
 * Fills a database with the rows of every subject, then lets a test return to that stock and
 * compare pictures of the service. A picture maps an item to text: one is built by asking the
 * managers and the other by reading the tables, so what is in memory can be told from what is
 * stored. startWithStock has to come first, because it makes the stock_ copies from which
 * backToStock refills the tables. The comparisons go item by item and give one line for each
 * mismatch, so an empty list means agreement.
 */
#include "tests/system/fixture.h"

#include <algorithm>
#include <array>
#include <set>

#include "fm/query_process.h"
#include "fm/redefine_rules.h"
#include "platform/sql/guard.h"
#include "platform/sql/table_names.h"
#include "tests/support/records.h"

namespace Zovoru::test {
namespace {

// Says to which item each row belongs, so that a rule's rows in several tables count as one.
struct Table {
  const char* name;
  const char* item;  // In SQL. Null where a failed change may leave its trace.
};

// Tables whose SQL gives the same text share an item: rule 5 is alm_redefine|5 in both
// tbl_alarm_redefine and tbl_alarm_redefine_ne. A table that is not listed is neither compared nor
// put back by backToStock.
constexpr auto kTables = std::to_array<Table>({
    {"tbl_fm_counter", nullptr},
    {"t_shield_id_tmp", "'filter rule work table'"},
    {"tbl_fdn", "'object id|' || FDN"},
    {"tbl_func_rule_relation", "FuncType || '|' || RuleID"},
    {"tbl_alarm_shield_rule", "'alm_shield|' || ID"},
    {"tbl_alarm_shield_id", "'alm_shield|' || ID"},
    {"tbl_alarm_redefine", "'alm_redefine|' || RuleID"},
    {"tbl_alarm_redefine_ne", "'alm_redefine|' || RuleID"},
    {"tbl_alarm_name", "'alarm name|' || AlarmID"},
    {"tbl_alarm_renaming", "'alarm name|' || AlarmID"},
    {"tbl_admc_config", "'ADMC set'"},
    {"tbl_auto_conf", "'alm_confirm|' || RuleId"},
    {"tbl_fm_name_value", "name"},
    {kCurrentAlarmTable, "'records|' || NEFDN"},
    {kAlarmLogTable, "'records|' || NEFDN"},
    {kEventLogTable, "'records|' || NEFDN"},
    {"tbl_alm_info", "'knowledge|' || AlarmID"},
    {"tbl_name_group", "'name group|' || GroupID"},
    {"tbl_name_group_member", "'name group|' || GroupID"},
    {"tbl_object_group", "'object group|' || GroupID"},
    {"tbl_object_group_member", "'object group|' || GroupID"},
    {"tbl_user_template", "'template|' || userId || '|' || name"},
    {"tbl_user_template_attr", "'template flags|' || userid || '|' || ownerid || '|' || name"},
    {"tbl_ne_auto_syn_attr", "'synchronisation|' || NeOid"},
});

// Runs `step` for each table, all in one transaction.
void forEachTable(const std::function<void(SAConnection&, const std::string&, const char*)>& step) {
  EXPECT_OK(withTransaction("SystemTest", Result::Fail, [&](SAConnection& db) {
    for (const auto& [name, item] : kTables) step(db, name, item);
    return Result::Ok;
  }));
}

// PostgreSQL keeps the order of NE sources in a further column, whose numbers mean nothing.
std::string columnsOf(const std::string& table) {
  // This matches t_shield_id_tmp and tbl_alarm_shield_id, but not tbl_alarm_shield_rule.
  return table.find("shield_id") == std::string::npos ? "*" : "ID, NESource";
}

// A missing item gets a text of its own, so that it differs from one whose value is empty.
std::string valueIn(const Picture& picture, const std::string& item) {
  const auto found = picture.find(item);
  return found == picture.end() ? "(absent)" : found->second;
}

// Takes the items of all three pictures, so that one that vanished or is new gets examined too. If
// an item was A in `one` and is B in `other`, finding C or nothing gives a line, which names only
// B as the expected value.
std::vector<std::string> neither(const Picture& found, const Picture& one, const Picture& other,
                                 const std::string& except) {
  std::set<std::string> items;
  for (const Picture* picture : {&found, &one, &other}) {
    for (const auto& [item, value] : *picture) items.insert(item);
  }
  std::vector<std::string> lines;
  for (const std::string& item : items) {
    // Every string starts with the empty one, so without the first test an empty `except` would
    // skip all items.
    if (!except.empty() && item.starts_with(except)) continue;
    const std::string value = valueIn(found, item);
    // Each item is judged alone: one may be as before while the next is as after.
    if (value == valueIn(one, item) || value == valueIn(other, item)) continue;
    lines.push_back(item + " is " + value + " and not " + valueIn(other, item));
  }
  return lines;
}

}  // namespace

const std::vector<Subject>& allSubjects() {
  static const std::vector all{filterRules(),        autoAckRules(),  redefinitions(),
                               knowledgeAndGroups(), userTemplates(), alarms()};
  return all;
}

std::vector<Change> changesNamed(const std::string& beginning) {
  std::vector<Change> named;
  for (const Subject& subject : allSubjects()) {
    for (const Change& change : subject.changes) {
      if (change.name.starts_with(beginning)) named.push_back(change);
    }
  }
  return named;
}

std::vector<std::string> differences(const Picture& found, const Picture& expected,
                                     const std::string& except) {
  // With the same picture on both sides, "neither of the two" becomes plain inequality.
  return neither(found, expected, expected, except);
}

std::vector<std::string> differences(const State& found, const State& expected,
                                     const std::string& except) {
  return halfChanged(found, expected, expected, except);
}

std::vector<std::string> halfChanged(const State& found, const State& before, const State& after,
                                     const std::string& except) {
  // The two views are judged apart. Memory that is as after over tables that are as before gives
  // no line here.
  std::vector<std::string> lines = neither(found.reported, before.reported, after.reported, except);
  std::ranges::move(neither(found.stored, before.stored, after.stored, except),
                    std::back_inserter(lines));
  return lines;
}

void SystemTest::startWithStock(Backend backend) {
  startWithStock(m_database.emplace(backend).setting());
}

void SystemTest::startWithStock(const std::string& database) {
  host.inventory.nes = {".1", ".2"};
  m_devices->active[".2"] = {alarmOn(".2", 3), alarmOn(".2", 4)};
  host.extensions.add(kProductExtension, m_devices);
  applySettings(
      {.database = database, .synchroniseOnRecovery = true, .nesSynchronisedPerSecond = 0});
  // An ASSERT that fails inside start() returns only from start(). This wrapper also keeps the
  // stock from being laid on a platform that did not come up.
  ASSERT_NO_FATAL_FAILURE(start());

  EXPECT_OK(withConnection("SystemTest", Result::Fail, [](SAConnection& db) {
    executeSql(db,
               "insert into tbl_ne_auto_syn_attr values"
               " ('.1', 0, 1, 1, 0), ('.2', 0, 1, 1, 0), ('.9', 0, 0, 0, 1), ('.9.1', 0, 0, 0, 1)");
    return Result::Ok;
  }));
  for (const Subject& subject : allSubjects()) subject.stock();
  reported();  // Some managers write their first rows as they load.
  // The copies are ordinary tables, so they outlast a restart. They are taken after the managers'
  // own first rows, which thus belong to the stock.
  forEachTable([](SAConnection& db, const std::string& table, const char* /*item*/) {
    executeSql(db,
               "create table stock_" + table + " as select " + columnsOf(table) + " from " + table);
  });
}

void SystemTest::start() {
  ASSERT_OK(startPlatform(*settings(), host.services()));
  startManagers();
}

void SystemTest::restart() {
  stopPlatform();
  start();
}

void SystemTest::startManagers() {
  ASSERT_OK(AlmQueryProcess::instance()->initialize());
  ASSERT_OK(CAlarmRedefineMgr::instance()->init());
}

Picture SystemTest::reported() {
  Picture picture;
  for (const Subject& subject : allSubjects()) subject.report(picture);
  return picture;
}

Picture SystemTest::stored() {
  // The selects give no order, so the rows are sorted by their text here. A multiset keeps equal
  // rows, so that a row stored twice shows.
  std::map<std::string, std::multiset<std::string>> rowsByItem;
  forEachTable([&](SAConnection& db, const std::string& table, const char* item) {
    // Such a table stays out of the picture, yet backToStock still restores it.
    if (!item) return;
    SACommand select(db,
                     std::string("select ") + item + ", " + columnsOf(table) + " from " + table);
    select.Execute();
    while (select.FetchNext()) {
      // The table's name keeps equal rows of two tables apart within one item. Field 1 is the item
      // itself, so the row's columns begin at 2.
      std::string row = table + "|";
      for (int i = 2; i <= select.FieldCount(); ++i) row += joined(select.Field(i).asString());
      rowsByItem[select.Field(1).asString()].insert(row);
    }
  });
  Picture picture;
  for (const auto& [item, rows] : rowsByItem) {
    for (const std::string& row : rows) picture[item] += row;
  }
  return picture;
}

void SystemTest::backToStock() {
  // The managers go before the tables are refilled and start again afterwards, so that they load
  // the stock and carry nothing over.
  SingletonBase::destroyAll();
  forEachTable([](SAConnection& db, const std::string& table, const char* /*item*/) {
    const std::string columns = columnsOf(table);
    executeSql(db, "delete from " + table);
    // The stock copy of a shield_id table has only ID and NESource, so the insert must name these
    // two and leave the further column to the database.
    executeSql(db, "insert into " + table + (columns == "*" ? "" : " (" + columns + ")") +
                       " select * from stock_" + table);
  });
  startManagers();
  reported();
  host.traces.take();
}

}  // namespace Zovoru::test
