// The grouped select statement of each table, and the fetching of its rows.
#include <fmt/printf.h>

#include <array>

#include "platform/sql/guard.h"
#include "platform/sql/pool.h"
#include "src/fm/fmquery/statistic_run.h"

namespace Zovoru::Statistics {
namespace {

struct ViewSql {
  const char* membership;  // "{0}" is the table, which may hold records of another view too.
  TraceLevel traceLevel;
  TraceFormat<1> traceFormat;
};

// The view is a one-based index, so view 3 takes the last entry. getStatViews lets only 1 to 3
// through.
const ViewSql& sqlOf(View view) {
  // In the order of LogCategory.
  static constexpr auto kViews = std::to_array<ViewSql>({
      {"({0}.IsCleared != 1 or {0}.IsConfirmed != 1)", TraceLevel::Info,
       "Alarm Statistic, SQL for CurAlm: %s"},
      {" (1=1) ", TraceLevel::Debug, "Alarm Statistic, SQL for Event: %s"},
      {"({0}.IsCleared = 1 and {0}.IsConfirmed = 1)", TraceLevel::Debug,
       "Alarm Statistic, SQL for HisAlm: %s"},
  });
  return kViews[view - 1];
}

// The day and the hour on the server's clock. Each "%s" is the table and "%d" the zone's offset.
struct TimeForms {
  const char* fromLocal;
  const char* fromUtc;
};

// Two dialects of one expression: the generic form takes remainders with the % operator, the
// Oracle form with mod().
struct TimeExpression {
  TimeForms generic;
  TimeForms oracle;
};

// The doubled percent sign is an escape that leaves a single one after formatting. In the UTC
// form, an offset of 3600, an OccurDst of 0 and an OccurUtc of 84600 add up to 88200, which is
// already day 1 on the server's clock.
constexpr TimeExpression kDay{
    {"%s.OccurTime/86400", "(%d+%s.OccurDst%%65536 + %s.OccurUtc)/86400"},
    {"%s.OccurTime/86400", "(%d+mod(%s.OccurDst, 65536) + %s.OccurUtc)/86400"}};

// The remainder is taken before the division, as both operators rank equally and work from left to
// right. The sum 88200 leaves 1800 seconds of the day and so falls into hour 0.
constexpr TimeExpression kHour{
    {"%s.OccurTime%%86400/3600",
     "cast((%d + %s.OccurDst%%65536 + %s.OccurUtc) as int)%%86400/3600 "},
    {"mod(%s.OccurTime, 86400)/3600",
     "mod((%d + mod(%s.OccurDst, 65536) + %s.OccurUtc), 86400)/3600 "}};

// Any time type other than ServerLocal takes the UTC form. The arguments have to match the
// placeholders in number and order: the offset first, then the table twice.
std::string spell(const TimeExpression& expression, int32_t timeType, int32_t zoneOffset,
                  const std::string& table) {
  const bool oracle = CDBMaintain::instance()->getDBType() == CDBMaintain::kOracleDBType;
  const TimeForms& forms = oracle ? expression.oracle : expression.generic;
  if (timeType == TimeType::ServerLocal) return fmt::sprintf(forms.fromLocal, table);
  return fmt::sprintf(forms.fromUtc, zoneOffset, table, table);
}

void getDataToMemTable(StatMemTable_t& rows, const std::vector<SASelectStatment>& statements,
                       SACommand& command) {
  traceInfo("CAlmStatistic::getDataToMemTable, tableCount = %d", statements.size());
  for (const SASelectStatment& statement : statements) {
    command.setCommandText(statement.GetSQLStatement());
    command.Execute();
    while (command.FetchNext()) {
      int position = 0;
      // The row is created with one element for each field of the result and filled in place.
      // Fields are numbered from one, hence the increment before the access.
      for (int32_t& column : rows.emplace_back(command.FieldCount())) {
        column = command.Field(++position).asLong();
      }
    }
  }
}

}  // namespace

// Needs the chosen items and the table lists of the earlier steps. getStatViews has to come first,
// because the loop runs over the views it finds.
int32_t Run::CreateStatSQLCond() {
  const StepTrace scope("CAlmStatistic::CreateStatSQLCond");
  getStatViews();
  traceInfo("alarm statistic log view size:%d", m_views.size());
  for (const View view : m_views) {
    traceInfo("alarm statistic log view:%d, %d", view, m_tables[LogCategory::HistoryAlarms].size());
    // One event view is enough to refuse the whole statistic. That includes a request for Status
    // without any log types, since the default views contain events.
    if (view == LogCategory::Events && statusItem()) {
      traceError("Alarm Statistic, For Event, We do not support [Status] as stateItem!");
      return Result::Fail;
    }
    for (const std::string& table : m_tables[view]) {
      m_statements[view].push_back(createStatement(view, table));
    }
  }
  return Result::Ok;
}

// The order of the fields is the layout of a row. AlarmName followed by Day gives para6, Id, the
// day and then the count. The count has to stay last, because the ranking adds up the last column
// of each row.
SASelectStatment Run::createStatement(View view, const std::string& table) const {
  SASelectStatment statement;
  statement.AddTable(table);
  for (const ChosenItem& chosen : m_items) {
    for (const Field field : chosen.item->fields) GetStatItemSQL(statement, field, view, table);
  }
  statement.AddField(" count(*) ");
  statement.AddCondition(whereClause(view, table));
  trace(sqlOf(view).traceLevel, sqlOf(view).traceFormat, statement.GetSQLStatement().text());
  return statement;
}

// A constant is never grouped by: the database would take it for a field's position.
void Run::GetStatItemSQL(SASelectStatment& statement, Field field, View view,
                         const std::string& table) const {
  using enum Field::Kind;
  // All rows of a statement belong to one view, so the category is known beforehand and goes in as
  // a constant.
  if (field.kind == Category) {
    statement.AddField(LongToString(view));
  } else if (field.kind == StateFlag && view == LogCategory::HistoryAlarms) {
    // The history view admits only records with both flags at 1, so the constant equals what the
    // column would give.
    statement.AddField("1");
  } else if (field.kind == Day || field.kind == Hour) {
    const std::string expression =
        spell(field.kind == Day ? kDay : kHour, m_condition.getTimeType(), m_zoneOffset, table);
    statement.AddField(expression);
    // Grouping uses the very text that was selected, so that the database sees one and the same
    // expression in both places.
    statement.AddGroupBy(expression);
  } else {
    statement.AddField(field.column, table);
    statement.AddGroupBy(table + "." + field.column);
  }
}

// Each optional part brings its own trailing " and ", and the membership condition closes the
// chain. That is why the event view needs a condition that is always true. Its clause for
// LinkType, with nothing else asked and special alarms left out, reads: LinkType != -1 and
// (specialAlarmStatus = 0) and (1=1).
SACondition Run::whereClause(View view, const std::string& table) const {
  SACondition where;
  for (const ChosenItem& chosen : m_items) {
    if (chosen.item->onlyWhere) where += SACondition(chosen.item->onlyWhere) + " and ";
  }
  const SACondition asked = m_condition.getSqlCond(table, view);
  if (!asked.empty()) where += asked + " and ";
  // Unless special alarms are to be counted, only records with a status of 0 remain.
  if (!m_countSpecialAlarms) where += "(specialAlarmStatus = 0) and ";
  return where + fmt::format(fmt::runtime(sqlOf(view).membership), table);
}

int32_t Run::CreateStatMemTable() {
  const StepTrace scope("CAlmStatistic::CreateStatMemTable");
  // An alarm may move from one table to another between two statements. Read in one snapshot,
  // it counts once, where it stood.
  const auto fetch = [&](SAConnection& db) {
    SACommand command(db);
    // Rows arrive view by view and table by table. The ranking depends on this order, as it
    // settles equal totals by first appearance. A view without tables adds no rows.
    for (const View view : m_views) getDataToMemTable(m_rows, m_statements[view], command);
    return Result::Ok;
  };
  return withConnection("CAlmStatistic.CreateStatMemTable ", Result::Fail,
                        [&](SAConnection& db) { return inSnapshot(db, fetch); });
}

}  // namespace Zovoru::Statistics
