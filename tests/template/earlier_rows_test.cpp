// Flag rows as an earlier version left them: with a type that is not their template's, and with two
// defaults of one type.
#include <fmt/format.h>

#include "tests/template/fixture.h"

namespace Zovoru::test {
namespace {

class EarlierFlagRows : public TemplateTest {
 protected:
  static constexpr int8_t kThirdType = 6;

  struct Flags {
    int autoLoad = 0;
    int autoOpen = 0;
    int addition = 0;
  };

  // Alice's shared templates: x and y of the other type, "start" of the usual one.
  void SetUp() override {
    TemplateTest::SetUp();
    ASSERT_OK(add(kAlice, {.name = "x", .type = kOtherType, .isShared = 1}));
    ASSERT_OK(add(kAlice, {.name = "y", .type = kOtherType, .isShared = 1}));
    ASSERT_OK(add(kAlice, {.name = "start", .isShared = 1}));
  }

  // A row on a template of Alice, written as the earlier version wrote it.
  static void writeRow(const ClientOPInfo_t& user, const std::string& name, int8_t type,
                       const Flags& flags) {
    sql(fmt::format("insert into tbl_user_template_attr values({}, {}, {}, {}, {}, '{}', {})",
                    user.UserID, flags.autoLoad, flags.autoOpen, flags.addition, kAlice.UserID,
                    name, type));
  }

  // Bob's only default of the other type stands as one of the usual type, and his start template
  // as one of a third. Alice's stale default meets one in step, Root's two stale defaults meet.
  static void writeStaleRows() {
    writeRow(kBob, "x", kType, {.autoLoad = 1, .addition = 1});
    writeRow(kBob, "start", kThirdType, {.autoOpen = 1});
    writeRow(kAlice, "x", kType, {.autoLoad = 1});
    writeRow(kAlice, "y", kOtherType, {.autoLoad = 1});
    writeRow(kRoot, "y", kThirdType, {.autoLoad = 1, .autoOpen = 1});
    writeRow(kRoot, "x", kType, {.autoLoad = 1});
  }

  // The manager starts at its first use.
  void startAgain() {
    restart();
    templates();
  }

  // Each as "user|name|type|autoLoad|autoOpen|addition".
  static std::vector<std::string> rows() {
    return sql(
        "select userid, name, type, autoLoad, autoOpen, addition from tbl_user_template_attr "
        "order by userid, name");
  }

  static std::vector<std::string> listed(const ClientOPInfo_t& user, int8_t type,
                                         const std::string& flag) {
    TemplateList found;
    EXPECT_OK(templates().GetUserTemplateByAttr(user, type, flag, 1, found));
    std::vector<std::string> names;
    for (const auto& entry : found) names.push_back(entry.name);
    return names;
  }
};
ON_BOTH_DATABASES(EarlierFlagRows);

TEST_P(EarlierFlagRows, TakeTheirTemplatesTypeWithOneDefaultOfEachTypeAtStart) {
  writeStaleRows();
  startAgain();
  // The row in step keeps the default; of two stale ones the first by name does.
  const std::vector<std::string> inStep{"1|x|5|1|0|0", "1|y|5|0|1|0", "2|y|5|1|0|0",
                                        "3|start|4|0|1|0", "3|x|5|1|0|1"};
  EXPECT_THAT(rows(), ElementsAreArray(inStep));
  EXPECT_THAT(listed(kBob, kType, "autoOpen"), ElementsAre("start"));
  EXPECT_THAT(listed(kBob, kOtherType, "autoLoad"), ElementsAre("x"));

  startAgain();
  EXPECT_THAT(rows(), ElementsAreArray(inStep));

  // A new default takes the place of the one of its own type only.
  ASSERT_OK(add(kBob, {.name = "mine", .type = kType, .autoLoad = 1}));
  ASSERT_OK(setAutoLoad(kAlice, "x", 1, kOtherType));
  restart();
  EXPECT_THAT(listed(kBob, kOtherType, "autoLoad"), ElementsAre("x"));
  EXPECT_THAT(listed(kBob, kType, "autoLoad"), ElementsAre("mine"));
  EXPECT_THAT(listed(kAlice, kOtherType, "autoLoad"), ElementsAre("x"));
}

TEST_P(EarlierFlagRows, ComeIntoStepAtTheFirstCallAfterAStartThatFailedToDoIt) {
  writeStaleRows();
  restart();
  {
    const FailingStatement start("t.type <> a.type");
    templates();
    ASSERT_TRUE(start.happened());
  }
  EXPECT_THAT(listed(kBob, kType, "autoOpen"), ElementsAre("start"));
  EXPECT_THAT(rows(), Contains("3|x|5|1|0|1"));
}

}  // namespace
}  // namespace Zovoru::test
