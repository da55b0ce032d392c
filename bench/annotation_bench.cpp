/*
 * Times a batch comment on 10,000 current alarms through CAlmShortCommentMgr against a single
 * hand-written update of the same rows. The alarms are raised once, and each round then gives them
 * two new texts, one from run() and a later one from runFloor(). Both sides write the same table,
 * so the check expects run()'s text in the alarms that CurAlmMgr returns, but the floor's text in
 * the rows.
 */
#include <algorithm>

#include "bench/bare.h"
#include "fm/query_process.h"
#include "fm/short_comments.h"
#include "platform/host/platform.h"
#include "platform/store/current_alarms.h"

namespace Zovoru::bench {
namespace {

struct EveryRight : RightsService {
  ObjectRights objectRights(const ClientOPInfo_t& /*user*/) const override {
    return ObjectRights::All;
  }
};

constexpr int32_t kAlarms = 10000;

template <class Bare>
struct CommentUpdate {
  void run(const std::string& text) { bare.run(update, text); }

  int64_t rowsWith(const std::string& text) {
    int64_t rows = 0;
    bare.forEachRow(
        count, [&](auto row) { rows = row.number(0); }, text);
    return rows;
  }

  // The connection is declared before its statements because prepare() needs it, and members are
  // destroyed in reverse order.
  Bare bare;
  typename Bare::Statement update = bare.prepare(
      "update tbl_cur_alm set shortComment = ?, CommentOperator = 1, CommentUtc = 1700000000, "
      "para8 = para8 | 1 where LogId between 1 and " +
      LongToString(kAlarms));
  typename Bare::Statement count =
      bare.prepare("select count(*) from tbl_cur_alm where shortComment = ?");
};

// One comment on 10,000 current alarms, against one update of their rows.
class CommentBatch : public Workload {
 public:
  CommentBatch() {
    installHostServices({.rights = std::make_shared<EveryRight>()});
    require(AlmQueryProcess::instance()->initialize() == Result::Ok, "query service");
    std::vector<AlmRecord_t> alarms;
    // The floor's update addresses LogId 1 to 10000, so these must be the first alarms of an empty
    // database.
    for (int32_t i = 0; i < kAlarms; ++i) {
      alarms.push_back({.NE = {".1." + LongToString(i % 100)}, .AgentCsn = i});
    }
    require(CurAlmMgr::instance()->raiseAlarms(alarms) == Result::Ok, "raise");
    // raiseAlarms() has filled in each LogId by now, which is why the CSNs are read afterwards.
    for (const AlmRecord_t& alarm : alarms) m_csns.push_back(alarm.LogId);
  }

  // A new text every time, because SQLite does not write a page that stays as it is.
  void run() override {
    m_comment = nextText();
    FailedIds failures;
    const int32_t result = CAlmShortCommentMgr().batchOpAlarmComment(
        {.UserID = 1}, m_csns, m_comment, RecordType::Alarm, failures);
    require(result == Result::Ok, "comment");
  }

  void runFloor() override {
    const std::string& text = nextText();
    std::visit([&](auto& floor) { floor.run(text); }, m_floor);
  }

  void check() override {
    AlmRecordList held;
    FailedIds missing;
    require(CurAlmMgr::instance()->getAlarmByIndex(m_csns, held, missing) == Result::Ok, "read");
    const auto commented = [&](const auto& alarm) { return alarm.Comment.Text == m_comment; };
    require(std::ranges::count_if(held, commented) == kAlarms, "held comments");
    const auto rows = std::visit([&](auto& floor) { return floor.rowsWith(m_lastText); }, m_floor);
    require(rows == kAlarms, "stored comments");
  }

 private:
  const std::string& nextText() {
    // The counter rises before it is used, so the first text ends in 1001.
    return m_lastText = "Field team is on its way, ticket " + LongToString(++m_ticket);
  }

  Floor<CommentUpdate> m_floor = openFloor<CommentUpdate>();
  CsnList m_csns;
  int32_t m_ticket = 1000;
  std::string m_comment;   // The last that run() wrote.
  std::string m_lastText;  // The last that either side wrote.
};

// Of 21 sorted times the median is the eleventh.
const bool registered = registerWorkload<CommentBatch>("comment-batch", 4, 21);

}  // namespace
}  // namespace Zovoru::bench
