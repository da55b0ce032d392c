/*
 * Plays the steps of the example's story through the library's managers, with kAda as the user,
 * and prints what comes back. Failed calls and unexpected answers throw through require and
 * expect, which ends the story. The steps build on one another: synchronise fills the current
 * alarms, showAlarms opens a query on them, and endSession shows that this query is gone.
 */
#include <iomanip>
#include <iostream>

#include "fm/auto_acknowledge.h"
#include "fm/ne_synchronisation.h"
#include "fm/query_process.h"
#include "fm/query_task.h"
#include "fm/statistic.h"
#include "platform/tables/alarm_names.h"
#include "scenes.h"

namespace demo {
namespace {

// Together with the session id this identifies the query, so showAlarms and endSession must use
// the same value.
constexpr char kWindow = 1;
constexpr int32_t kPageSize = 5;
constexpr int32_t kNoLimit = 0;

void printAlarm(const Network& network, const AlmRecord_t& alarm) {
  std::string name;
  require(CAlarmExpOperator::instance()->getAlarmName(alarm.AlarmInfo, name), "naming an alarm");
  // Levels count from 1 and the names from 0, so level 1 takes the first name. A level outside the
  // table makes at() throw.
  std::cout << "    " << std::left << std::setw(10) << kAlarmLevelNames.at(alarm.Level - 1)
            << std::setw(9) << network.displayName(alarm.NE.FDN) << std::setw(9) << alarm.MoName
            << name;
  if (!alarm.Comment.Text.empty()) std::cout << "  \"" << alarm.Comment.Text << '"';
  std::cout << '\n';
}

// Rows are the values of the first item, and columns those of the second.
void printTable(const StatRlt_t& table) {
  // printAlarm leaves std::left set on the stream, so the alignment has to be set again here.
  std::cout << std::right << std::setw(11) << "";
  for (const std::string& column : table.item2s) std::cout << std::setw(10) << column;
  // The cells lie row after row in one sequence: with three columns, the fourth cell opens the
  // second row. The iterator is not checked, so data must hold a value for each pair of row and
  // column.
  auto cell = table.data.begin();
  for (const std::string& row : table.item1s) {
    std::cout << '\n' << std::setw(11) << row;
    for (size_t i = 0; i < table.item2s.size(); ++i) std::cout << std::setw(10) << *cell++;
  }
  std::cout << '\n';
}

}  // namespace

void synchronise(const Network& network) {
  FailedNEs failures;
  const StringList nes = network.allNEs().value_or(StringList{});
  require(QzFMAlmSynOperatorWrapper::Instance()->CheckNeAlm(kAda, nes, failures), "synchronising");
}

AlmRecordList showAlarms(const Network& network, int32_t expectedCount) {
  int32_t count = 0;
  require(
      g_AlarmQueryTask->QueryAlm(TargetConditionCode(LogCategory::CurrentAlarms), kAda.SessionID,
                                 kWindow, {{SortField::Level}}, kNoLimit, count),
      "opening a query");
  expect(count == expectedCount, std::to_string(expectedCount) + " alarms are current");

  AlmRecordList page;
  BufferInfo_t info;
  // Reads from position 0 and takes at most 5 alarms, while count covers them all: with 7 current
  // alarms the page holds 5.
  require(g_AlarmQueryTask->Query(0, kPageSize, kAda.SessionID, kWindow, page, info, kPatientUser),
          "reading a page");
  std::cout << "  " << count << " alarms are current. The first page:\n";
  for (const AlmRecord_t& alarm : page) printAlarm(network, alarm);
  return page;
}

void repairFan(Network& network) {
  // The repair only changes what the router reports. The library learns of it through the
  // synchronisation that follows, so the query for cleared alarms must come after both.
  network.repair(kHarbour, kFanFailure);
  synchronise(network);

  TargetConditionCode condition(LogCategory::CurrentAlarms);
  condition.States = {AlarmState::Cleared};
  AlmRecordPtrList cleared;
  require(g_AlarmQueryTask->queryAlarmByCond({}, condition, kNoLimit, cleared),
          "finding the cleared alarms");

  // The rules decide, and the host stores the decision.
  AlmRecordPtrList acknowledged;
  QzFMAutoAckAlarm::instance()->autoAckAlarm(AutoAckType::RealTime, cleared, acknowledged);
  // Also ensures that front() below has an alarm to return.
  expect(acknowledged.size() == 1, "the rule acknowledges one alarm");
  FailedIds failures;
  require(CurAlmMgr::instance()->storeAcknowledged(acknowledged, failures), "acknowledging");
  std::cout << "  Cleared, acknowledged by the rule, and moved to the history:\n";
  printAlarm(network, *acknowledged.front());
}

void showNoisiestNEs() {
  const int32_t topN = 2;
  StatRlt_t table;
  // The numbers set the order of the items: NEs come first and become the rows, alarm levels
  // second and become the columns.
  require(CAlmStatistic::Instance()->Statistic(kAda.UserID, {.NEFDN = 1, .AlarmLevel = 2},
                                               TargetConditionCode(LogCategory::CurrentAlarms),
                                               table, StatTextForm::Names, topN),
          "counting");
  printTable(table);
}

void endSession() {
  AlmQueryProcess::instance()->processMessage(
      std::make_shared<SessionCleanMessage>(kAda.SessionID));
  BufferInfo_t info;
  // Asked straight after the message, so the session's queries must be gone by the time
  // processMessage returns.
  expect(g_AlarmQueryTask->QueryBufferInfo(kAda.SessionID, kWindow, info) == Result::NoSuchQuery,
         "the query ends with its session");
  std::cout << "  Her query is closed.\n";
}

}  // namespace demo
