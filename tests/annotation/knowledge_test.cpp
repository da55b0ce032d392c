#include <thread>

#include "fm/alarm_knowledge.h"
#include "tests/support/fixtures.h"

namespace Zovoru::test {
namespace {

using Entries = CAlmKnowlgLog::Entries;
using Kinds = CAlmKnowlgLog::Kinds;

constexpr int32_t kReplace = 0;
constexpr int32_t kAppend = CAlmKnowlgLog::APPEND_MODE;

class Knowledge : public DatabaseTest {
 protected:
  static CAlmKnowlgLog& base() { return *CAlmKnowlgLog::instance(); }

  int32_t write(const Entries& entries, int32_t mode = kReplace) {
    failures.clear();
    return base().Update(entries, mode, failures);
  }

  static std::string textOf(AlarmInfo_t kind) {
    Entries all;
    EXPECT_OK(base().Query({{kAny, kAny}}, all));
    const auto found = std::ranges::find(all, kind, &AlmKnowlg_t::AlarmInfo);
    return found == all.end() ? "" : found->Knowlg;
  }

  FailedKinds failures;
};
ON_BOTH_DATABASES(Knowledge);

TEST_P(Knowledge, IsStoredWithMarkedLineEndsAndReadBackAfterARestart) {
  ASSERT_OK(write({{{5, 1}, "a\\\nz"}, {{5, 2}, "old"}}));
  ASSERT_OK(write({{{5, 2}, "it's \xFF \n new  "}}));
  restart();
  EXPECT_THAT(sql("select Knowlg from tbl_alm_info where AlarmID = 1"),
              ElementsAre("a\x1E\n\x7Fz"));
  EXPECT_EQ(textOf({5, 1}), "a\\\nz");
  EXPECT_EQ(textOf({5, 2}), "it's \xFF \n new");
}

TEST_P(Knowledge, IsQueriedAsAWholeByNETypeOrByExactKind) {
  const AlmKnowlg_t whole{{5, kAny}, "w"}, first{{5, 1}, "f"}, other{{7, 3}, "o"};
  ASSERT_OK(write({whole, first, other, {{8, 1}, "   "}}));
  const struct {
    Kinds kinds;
    int32_t result;
    Entries found;
  } cases[] = {
      {{}, Result::InvalidInput, {}},
      {{{kAny, kAny}, {9, 9}}, Result::Ok, {whole, first, other}},
      {{{5, kAny}, {7, kAny}}, Result::Ok, {whole, first, other}},
      {{{7, kAny}, {8, kAny}}, Result::Partial, {other}},
      {{{8, kAny}}, Result::SelectFailed, {}},
      {{{5, kAny}, {7, 3}}, Result::Ok, {whole, other}},
      {{{5, 1}, {5, 2}}, Result::Partial, {first}},
      {{{8, 1}}, Result::SelectFailed, {}},
  };
  Entries entries;
  for (const auto& [kinds, result, found] : cases) {
    EXPECT_EQ(base().Query(kinds, entries), result);
    EXPECT_THAT(entries, testing::UnorderedElementsAreArray(found));
  }

  for (const auto& [kind, result] : {std::pair{AlarmInfo_t{kAny, kAny}, Result::Fail},
                                     {{5, kAny}, Result::Fail},
                                     {{5, 1}, Result::KnowledgeReadFailed}}) {
    const FailingStatement select(1);
    EXPECT_EQ(base().Query({kind}, entries), result);
  }
}

TEST_P(Knowledge, RefusesATextWhoseStoredFormIsTooLong) {
  const std::string longest = std::string(3997, 'x') + "\\\n";
  EXPECT_EQ(write({{{5, 1}, longest + "y"}, {{5, 2}, longest}}), Result::Partial);
  EXPECT_THAT(failures, ElementsAre(Pair(Result::KnowledgeRefused, Kinds{{5, 1}})));
  EXPECT_EQ(write({{{5, 2}, longest + "y"}}), Result::UpdateFailed);
  EXPECT_EQ(write({{{5, 2}, "y"}}, kAppend), Result::UpdateFailed);
  EXPECT_THAT(failures, ElementsAre(Pair(Result::KnowledgeRefused, Kinds{{5, 2}})));
  EXPECT_EQ(textOf({5, 1}), "");
  EXPECT_EQ(textOf({5, 2}), longest);

  // What the caller's map holds already stays, and has no say in the result.
  EXPECT_OK(base().Update({{{5, 2}, "short"}}, kReplace, failures));
  EXPECT_THAT(failures, SizeIs(1));
}

TEST_P(Knowledge, AppendsToTheTextOfTheExactKindUnlessTheNewTextHoldsIt) {
  ASSERT_OK(write({{{5, 1}, "a\\\n "}, {{5, kAny}, "all"}}, kAppend));
  ASSERT_OK(write({{{5, 1}, "b"}, {{5, kAny}, "!"}}, kAppend));
  EXPECT_EQ(textOf({5, 1}), "a\\\nb");
  EXPECT_EQ(textOf({5, kAny}), "all!");
  ASSERT_OK(write({{{5, 1}, "<a\\\nb>"}}, kAppend));
  EXPECT_EQ(textOf({5, 1}), "<a\\\nb>");
}

TEST_P(Knowledge, LosesNoTextWhenCallersAppendAtOnce) {
  ASSERT_OK(write({{{5, 1}, "-"}}));
  std::vector<std::jthread> callers;
  for (const char* text : {"a", "b", "c", "d"}) {
    callers.emplace_back([text] {
      FailedKinds own;
      for (int i = 0; i < 10; ++i) EXPECT_OK(base().Update({{{5, 1}, text}}, kAppend, own));
    });
  }
  callers.clear();
  EXPECT_THAT(textOf({5, 1}), SizeIs(41));
}

TEST_P(Knowledge, FilesExactlyTheEntriesThatAFailedStatementLeftUnwritten) {
  const Entries entries{{{5, 1}, "+"}, {{5, 2}, "+"}, {{5, 3}, "+"}};
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    sql("delete from tbl_alm_info");
    ASSERT_OK(write({{{5, 1}, "old"}, {{5, 3}, "old"}}));
    int32_t result = 0;
    {
      const FailingStatement failing(nth);
      result = write(entries, kAppend);
      if (!failing.happened()) break;
    }
    Kinds filed;
    for (const auto& [code, kinds] : failures)
      filed.insert(filed.end(), kinds.begin(), kinds.end());
    EXPECT_EQ(result, filed.size() == entries.size() ? Result::UpdateFailed : Result::Partial);
    for (const auto& [kind, text] : entries) {
      const std::string before = kind.AlarmID == 2 ? "" : "old";
      EXPECT_EQ(textOf(kind), std::ranges::count(filed, kind) == 1 ? before : before + text);
    }
  }
}

TEST_P(Knowledge, FilesWhatIsLeftWhenTheConnectionOrTheRowIsLost) {
  const Entries entries{{{5, 1}, "new"}, {{5, 2}, "new"}};
  {
    const DatabaseOutage outage;
    EXPECT_EQ(write(entries), Result::UpdateFailed);
    EXPECT_THAT(failures, ElementsAre(Pair(Result::NoConnection, Kinds{{5, 1}, {5, 2}})));
  }
  ASSERT_OK(write({{{5, 1}, "old"}}));
  {
    std::optional<DatabaseOutage> outage;
    const BeforeStatement lastLookup("select NEType from", 2, [&] { outage.emplace(); });
    EXPECT_EQ(write(entries), Result::UpdateFailed);
    EXPECT_THAT(failures, ElementsAre(Pair(Result::NoConnection, Kinds{{5, 2}, {5, 1}})));
  }
  EXPECT_EQ(textOf({5, 1}), "old");
  const BeforeStatement rewrite("begin", 1, [] { sql("delete from tbl_alm_info"); });
  EXPECT_EQ(write({entries.front()}), Result::UpdateFailed);
  EXPECT_THAT(failures, ElementsAre(Pair(Result::NothingToUpdate, Kinds{{5, 1}})));
}

TEST_P(Knowledge, AddAndDeleteGoOnPastAnEntryThatFails) {
  const Entries entries{{{5, 1}, "a"}, {{5, 2}, "b"}};
  ASSERT_OK(base().add({{{5, 1}, "first"}}, failures));
  EXPECT_EQ(base().add(entries, failures), Result::Partial);
  EXPECT_THAT(failures, ElementsAre(Pair(Result::KnowledgeRefused, Kinds{{5, 1}})));
  EXPECT_EQ(base().add(entries, failures), Result::Fail);
  {
    const FailingStatement first("delete");
    EXPECT_EQ(base().del(entries, failures), Result::Partial);
  }
  EXPECT_EQ(textOf({5, 1}), "first");
  EXPECT_EQ(base().del(entries, failures), Result::Partial);
  EXPECT_THAT(failures, ElementsAre(Pair(Result::KnowledgeRefused, Kinds{{5, 2}})));
  EXPECT_EQ(base().del(entries, failures), Result::Fail);
  EXPECT_EQ(base().GetCnt(), 0);
  EXPECT_EQ(base().del({}, failures), Result::InvalidInput);
  EXPECT_EQ(write({}), Result::InvalidInput);
}

}  // namespace
}  // namespace Zovoru::test
