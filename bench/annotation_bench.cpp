#include <algorithm>

#include "bench/bare_sqlite.h"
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

// One comment on 10,000 current alarms, against one update of their rows.
class CommentBatch : public Workload {
 public:
  CommentBatch() {
    installHostServices({.rights = std::make_shared<EveryRight>()});
    require(AlmQueryProcess::instance()->initialize() == Result::Ok, "query service");
    std::vector<AlmRecord_t> alarms;
    for (int32_t i = 0; i < kAlarms; ++i) {
      alarms.push_back({.NE = {".1." + LongToString(i % 100)}, .AgentCsn = i});
    }
    require(CurAlmMgr::instance()->raiseAlarms(alarms) == Result::Ok, "raise");
    for (const AlmRecord_t& alarm : alarms) m_csns.push_back(alarm.LogId);
    m_update = m_bare.prepare(
        "update tbl_cur_alm set shortComment = ?, CommentOperator = 1, CommentUtc = 1700000000, "
        "para8 = para8 | 1 where LogId between 1 and " +
        LongToString(kAlarms));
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
    sqlite3_bind_text(m_update.get(), 1, nextText().c_str(), -1, SQLITE_TRANSIENT);
    m_bare.run(m_update);
  }

  void check() override {
    AlmRecordList held;
    FailedIds missing;
    require(CurAlmMgr::instance()->getAlarmByIndex(m_csns, held, missing) == Result::Ok, "read");
    const auto commented = [&](const auto& alarm) { return alarm.Comment.Text == m_comment; };
    require(std::ranges::count_if(held, commented) == kAlarms, "held comments");
    int32_t rows = 0;
    m_bare.forEachRow(
        m_bare.prepare("select 1 from tbl_cur_alm where shortComment = '" + m_lastText + "'"),
        [&](sqlite3_stmt*) { ++rows; });
    require(rows == kAlarms, "stored comments");
  }

 private:
  static constexpr int32_t kAlarms = 10000;

  const std::string& nextText() {
    return m_lastText = "Field team is on its way, ticket " + LongToString(++m_ticket);
  }

  BareSqlite m_bare;
  BareSqlite::Statement m_update{nullptr, sqlite3_finalize};
  CsnList m_csns;
  int32_t m_ticket = 1000;
  std::string m_comment;   // The last that run() wrote.
  std::string m_lastText;  // The last that either side wrote.
};

const bool registered = registerWorkload<CommentBatch>("comment-batch", 4, 21);

}  // namespace
}  // namespace Zovoru::bench
