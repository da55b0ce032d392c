// What callers may rely on, whichever database is behind the SQL layer.
#include <list>
#include <numeric>
#include <set>
#include <thread>

#include "platform/alarm/validity.h"
#include "platform/sql/guard.h"
#include "platform/sql/pool.h"
#include "platform/sql/statement_builder.h"
#include "platform/sql/tools.h"
#include "tests/support/faults.h"
#include "tests/support/fixtures.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

class SqlContract : public DatabaseTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DatabaseTest::SetUp());
    m_own.emplace(settings()->database, 30s);
    const Dialect& dialect = db().dialect();
    sql("create table t (Id integer primary key, Name "s + dialect.textType + ", Content " +
        dialect.clobType + ") " + dialect.tableOptions);
  }

  // A connection outside the pool, so sql() sees only what it has committed.
  SAConnection& db() { return *m_own; }

  void insert(int32_t id, const std::string& name = "") {
    executeSql(db(), "insert into t (Id, Name) values (:id, :name)", id, name);
  }

  static std::vector<std::string> storedIds() { return sql("select Id from t order by Id"); }

  std::vector<std::string> namesWhere(const SACondition& condition) {
    SACommand select(db(), "select Name from t where " + condition + " order by Id");
    select.Execute();
    std::vector<std::string> names;
    while (select.FetchNext()) names.push_back(select.Field(1).asString());
    return names;
  }

 protected:
  std::optional<SAConnection> m_own;
};
ON_BOTH_DATABASES(SqlContract);

TEST_P(SqlContract, ParametersGoByNameOrByOrderOfAppearance) {
  SACommand command(db(), "insert into t values (:v9, :v1 || ' :v9?' /* :x */, null) -- :y");
  command.ParamByIndex(1) = 1;
  EXPECT_THROW(command.Execute(), SAException);
  command.Param(":v1") = "it's";
  command.Execute();
  command.Param("v9") = 2;
  command.Execute();
  EXPECT_THROW(command.Param("x"), SAException);
  EXPECT_THROW(command.ParamByIndex(3), SAException);

  EXPECT_THAT(sql("select Id, Name from t order by Id"), ElementsAre("1|it's :v9?", "2|it's :v9?"));
  EXPECT_EQ(selectNumber(db(), "select count(*) from t where Id = :id or Id = :id + 1", 1), 2);
}

TEST_P(SqlContract, FieldsGoByPositionOrByNameInAnyCase) {
  insert(70000, "");
  SACommand select(db(), "select t1.Id, t1.Name, Content from t t1 where Name is not null");
  select.setOption("PreFetchRows", 200);
  select.Execute();
  EXPECT_THROW(select.Field(1), SAException);
  ASSERT_TRUE(select.isResultSet() && select.FetchNext());
  EXPECT_EQ(select.Field("ID").asLong(), 70000);
  EXPECT_EQ(select.Field("t1.name").asString(), "");
  EXPECT_EQ(select.Field(3).asString(), "");
  EXPECT_THROW(select.Field(1).asShort(), SAException);
  EXPECT_THROW(select.Field(2).asLong(), SAException);
  EXPECT_THROW(select.Field("other"), SAException);
  EXPECT_EQ(select.RowsAffected(), 0);
  EXPECT_FALSE(select.FetchNext());
  EXPECT_FALSE(select.FetchNext());

  EXPECT_EQ(executeSql(db(), "update t set Name = 'x'"), 1);
  EXPECT_EQ(executeSql(db(), "delete from t where Id = 5"), 0);
}

TEST_P(SqlContract, ValuesAreKeptExactlyOrRefused) {
  EXPECT_THROW(insert(1, "cut\0here"s), SAException);
  EXPECT_THROW(insert(1, "\xFF"), SAException);
  EXPECT_THROW(executeSql(db(), "insert into t (Id) values (:id)", "one"), SAException);
  EXPECT_THAT(storedIds(), IsEmpty());

  for (const std::string& bytes : {"\0\xFF\\x41'"s, ""s}) {
    SACommand write(db(), "insert into t values (1, '告警\\', :content)");
    CDBMaintain::SetClobField(write.Param("content"), bytes);
    write.Execute();
    EXPECT_THAT(sql("delete from t where Content is not null returning Name, Content"),
                ElementsAre("告警\\|" + bytes));
  }
}

TEST_P(SqlContract, FailedStatementInATransactionUndoesOnlyItself) {
  CTransGuard transaction(db());
  transaction.begin_tran();
  insert(1);
  EXPECT_THROW(executeSql(db(), "insert into t (Id) values (2), (1)"), SAException);
  EXPECT_THROW(executeSql(db(), "select nothing from nowhere"), SAException);
  insert(3);
  EXPECT_THAT(storedIds(), IsEmpty());
  transaction.commit_tran();
  EXPECT_THAT(storedIds(), ElementsAre("1", "3"));
}

TEST_P(SqlContract, WorkWithoutACommitIsRolledBackAlsoAsPartOfALargerOne) {
  const auto inserting = [&](int32_t id, int32_t result) {
    return inTransaction(db(), [&](SAConnection&) { return insert(id), result; });
  };
  EXPECT_EQ(inserting(1, Result::Fail), Result::Fail);
  EXPECT_OK(inTransaction(db(), [&](SAConnection&) {
    insert(2);
    EXPECT_EQ(inserting(3, Result::Fail), Result::Fail);
    return inserting(4, Result::Ok);
  }));
  EXPECT_THAT(storedIds(), ElementsAre("2", "4"));
}

TEST_P(SqlContract, CommitThatDidNotCommitThrows) {
  sql("create table child (Parent integer references t (Id) deferrable initially deferred)");
  {
    CTransGuard transaction(db());
    transaction.begin_tran();
    insert(1);
    executeSql(db(), "insert into child values (2)");
    EXPECT_THROW(transaction.commit_tran(), SAException);
  }
  insert(3);
  EXPECT_THAT(storedIds(), ElementsAre("3"));
}

// The caller learns what the database has done, also when the answer to its commit is lost.
TEST_P(SqlContract, CommitWhoseAnswerIsLostEndsAsTheDatabaseHasDecided) {
  {
    const LostCommitAnswer lost;
    CTransGuard transaction(db());
    transaction.begin_tran();
    insert(1);
    EXPECT_NO_THROW(transaction.commit_tran());
    EXPECT_TRUE(lost.happened());
  }
  EXPECT_THAT(storedIds(), ElementsAre("1"));
  if (GetParam() != Backend::PostgreSQL) return;
  // It goes on with the session that asked, not with the one that was lost.
  EXPECT_TRUE(db().isConnected());

  // A server session that ends before the commit reaches it has committed nothing.
  m_own.emplace(settings()->database, 30s);
  const int32_t session = selectNumber(db(), "select pg_backend_pid()");
  CTransGuard transaction(db());
  transaction.begin_tran();
  insert(2);
  const BeforeStatement ending("commit", 1, [&] {
    sql("select pg_terminate_backend(" + std::to_string(session) + ", 30000)");
  });
  EXPECT_THROW(transaction.commit_tran(), SAException);
  EXPECT_TRUE(ending.happened());
  EXPECT_THAT(storedIds(), ElementsAre("1"));
}

// A command that holds a statement of the lost session fails, and what it gives back is not kept
// for the next command of the same text.
TEST_P(SqlContract, CommandOfALostSessionFailsAndLeavesNothingBehind) {
  SACommand count(db(), "select count(*) from t");
  count.Execute();
  {
    const LostCommitAnswer lost;
    CTransGuard transaction(db());
    transaction.begin_tran();
    insert(1);
    transaction.commit_tran();
  }
  if (GetParam() == Backend::PostgreSQL) {
    EXPECT_THROW(count.Execute(), SAException);
  }
  count.Close();
  EXPECT_EQ(selectNumber(db(), "select count(*) from t"), 1);
}

TEST_P(SqlContract, WritersWaitForEachOtherAndLoseNoUpdate) {
  insert(0);
  const auto increment = [](SAConnection& own) {
    executeSql(own, "update t set Id = :id", selectNumber(own, "select Id from t") + 1);
    return Result::Ok;
  };
  {
    std::vector<std::jthread> writers;
    for (int i = 0; i < 8; ++i) {
      writers.emplace_back([&] {
        for (int n = 0; n < 10; ++n) EXPECT_OK(withTransaction("test", Result::Fail, increment));
      });
    }
  }
  EXPECT_THAT(storedIds(), ElementsAre("80"));
}

// The transaction that holds the turn is the waiting thread's own, which it would wait for in vain.
TEST_P(SqlContract, WriterGivesUpAfterTheTimeOut) {
  CTransGuard holding(db());
  holding.begin_tran();
  SAConnection impatient(settings()->database, 50ms);
  CTransGuard waiting(impatient);
  EXPECT_THROW(waiting.begin_tran(), SAException);
  holding.commit_tran();
  waiting.begin_tran();
  waiting.commit_tran();
}

TEST_P(SqlContract, OpenResultKeepsItsRowsAndDoesNotHinderWriting) {
  for (const int32_t id : {1, 2, 3}) insert(id);
  SACommand select(db(), "select Id from t order by Id");
  select.Execute();
  std::vector<int32_t> seen;
  while (select.FetchNext()) {
    sql("update t set Name = Name || 'x'");
    insert(select.Field(1).asLong() + 10);
    seen.push_back(select.Field(1).asLong());
  }
  EXPECT_THAT(seen, ElementsAre(1, 2, 3));
}

TEST_P(SqlContract, BatchInsertsAllRowsOrNone) {
  SACommand batch(db());
  batch.SetExecBatch(true);
  batch.SetTable("t", {"Name", "Id"});
  // Texts keep every character that may separate or escape values.
  const std::string name = "a\tb\\n\nc\r\\.\n-1'告警";
  const auto insertBatch = [&](int32_t first, int32_t last) {
    for (int32_t id = first; id <= last; ++id) {
      batch.Param("Id") = id;
      batch.Param("Name") = name;
      batch.EndRow();
    }
    batch.Execute();
  };
  insertBatch(200, 300);
  EXPECT_EQ(batch.RowsAffected(), 101);
  EXPECT_EQ(namesWhere({"Name = ?", {name}}).size(), 101U);
  EXPECT_THROW(insertBatch(1, 200), SAException);
  EXPECT_THAT(sql("select count(*), min(Id) from t"), ElementsAre("101|200"));

  // Inside a transaction, a batch that fails after some of its statements is undone alone.
  batch.SetBatchMaxRowCount(16);
  CTransGuard transaction(db());
  transaction.begin_tran();
  insert(1);
  EXPECT_THROW(insertBatch(2, 250), SAException);
  insert(3);
  insertBatch(301, 310);
  transaction.commit_tran();
  EXPECT_THAT(sql("select count(*), min(Id), max(Id) from t where Id < 200 or Id > 300"),
              ElementsAre("12|1|310"));
}

// A list takes the numbers of 32 bits as they are, and no wider ones that it would narrow.
template <class Numbers>
constexpr bool kListable = requires(const Numbers& numbers) {
  isAnyOf("Id", numbers);
};
static_assert(kListable<std::vector<int32_t>> && kListable<std::set<int8_t>> &&
              kListable<std::list<uint16_t>>);
static_assert(!kListable<std::vector<int64_t>> && !kListable<std::vector<uint32_t>> &&
              !kListable<std::set<size_t>> && !kListable<std::vector<double>> &&
              !kListable<std::vector<bool>>);

TEST_P(SqlContract, BatchStoresTextInAColumnOfBytesAsAStatementDoes) {
  const std::vector<std::string> contents{"\\x41", "\\x41\\101", "a\tb\\n\r\n\\.", "告警", ""};
  SACommand batch(db());
  batch.SetExecBatch(true);
  batch.SetTable("t", {"Id", "Content"});
  std::vector<std::string> expected;
  for (const std::string& content : contents) {
    batch.Param("Id") = std::ssize(expected);
    batch.Param("Content") = content;
    batch.EndRow();
    expected.push_back(std::to_string(expected.size()) + "|" + content);
  }
  batch.Execute();
  executeSql(db(), "insert into t (Id, Content) values (:id, :content)", 99, contents[1]);
  expected.push_back("99|" + contents[1]);
  EXPECT_THAT(sql("select Id, Content from t order by Id"), ElementsAreArray(expected));
}

TEST_P(SqlContract, ListsAndConditionsMayBeOfAnyLength) {
  insert(1, "a");
  insert(99999, "b");
  std::vector<int32_t> ids(100000);
  std::iota(ids.begin(), ids.end(), 2);
  EXPECT_THAT(namesWhere(isAnyOf("Id", ids)), ElementsAre("b"));
  EXPECT_THAT(namesWhere(isAnyOf("Id", std::vector<int32_t>())), IsEmpty());
  EXPECT_THAT(namesWhere({"Id NOT IN ?", {NumberList{ids}}}), ElementsAre("a"));
  EXPECT_THROW(namesWhere({"Id = ?", {NumberList{ids}}}), SAException);

  std::vector<SACondition> terms;
  for (int32_t id = 0; id < 2500; ++id) terms.push_back({"Id = ?", {id}});
  EXPECT_THAT(namesWhere(anyOf(terms)), ElementsAre("a"));
}

TEST_P(SqlContract, FdnConditionAgreesWithTheParentTest) {
  const std::vector<std::string> fdns{".1.2", ".1.2.3", ".1.23", ".1",    "",     ".",    ".a.b",
                                      ".A.b", ".%.b",   "._.b",  ".\\.b", ".'.b", ".1.2."};
  for (size_t i = 0; i < fdns.size(); ++i) insert(static_cast<int32_t>(i), fdns[i]);
  const auto condition = [](const std::string& fdn, FdnMatch match, bool self = true) {
    return CFMDBTools::getFDNFiltSql(fdn, match, "Name", self);
  };
  EXPECT_THAT(
      namesWhere(condition(".1.2", FdnMatch::Inside) + " or " + condition(".a", FdnMatch::Inside)),
      ElementsAre(".1.2", ".1.2.3", ".a.b"));

  for (const char* parent : {".1.2", ".1", "", ".", ".a", ".%", "._", ".\\", ".'"}) {
    for (const bool self : {false, true}) {
      std::vector<std::string> inside;
      std::vector<std::string> outside;
      for (const std::string& fdn : fdns) {
        (CAlmValidCheck::isFdnParent(parent, fdn, self) ? inside : outside).push_back(fdn);
      }
      EXPECT_EQ(namesWhere(condition(parent, FdnMatch::Inside, self)), inside) << parent;
      EXPECT_EQ(namesWhere(condition(parent, FdnMatch::Outside, self)), outside) << parent;
    }
  }
}

TEST_P(SqlContract, BuiltStatementRuns) {
  for (const int32_t id : {1, 2, 3, 4}) insert(id, "a");
  SASelectStatment statement;
  statement.AddTable("t");
  statement.AddField("Name", "t");
  statement.AddField("count(*)");
  statement.AddCondition({"Id = ? or Id = ?", {1, 2}});
  statement.AddCondition("Id > 1");
  statement.AddGroupBy("t.Name");
  SACommand select(db(), statement.GetSQLStatement());
  select.Execute();
  ASSERT_TRUE(select.FetchNext());
  EXPECT_EQ(select.Field(2).asLong(), 1);
}

TEST_P(SqlContract, SchemaIsCreatedWholeOrNotAtAll) {
  const TemporaryDatabase empty(GetParam());
  stopPlatform();
  {
    const FailingStatement lastTable("create table if not exists tbl_event_log");
    EXPECT_EQ(startPlatform({.database = empty.setting()}, host.services()), Result::NoConnection);
  }
  SAConnection probe(empty.setting(), 30s);
  EXPECT_THROW(executeSql(probe, "select * from tbl_fdn"), SAException);

  ASSERT_OK(startPlatform({.database = empty.setting()}, host.services()));
  sql("insert into tbl_fdn values (1, '.1')");
  restart();
  EXPECT_THAT(sql("select * from tbl_fdn"), ElementsAre("1|.1"));
  stopPlatform();
}

}  // namespace
}  // namespace Zovoru::test
