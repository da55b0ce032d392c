#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <new>

#include "platform/host/timers.h"
#include "tests/autoack/rules.h"
#include "tests/support/allocations.h"

namespace Zovoru::test {
namespace {

class Conditions : public HostTest {};

TEST_F(Conditions, AreWrittenInTheStoredFormAndReadBack) {
  const FieldCondList conditions{{"SEVERITY", "LEVEL", 1, {"2"}},
                                 {"NE", "FDN", 1, {}},
                                 {"FUNCTIONTYPE", "TYPE", 1, {"a", "b c"}}};
  const std::string text = "SEVERITY|LEVEL|2;NE|FDN|,;FUNCTIONTYPE|TYPE|a,b c;";
  EXPECT_EQ(ackCondToString(conditions), text);
  EXPECT_EQ(parseString2AckCond(text), conditions);
}

TEST_F(Conditions, ReadingTidiesUpAndKeepsMalformedPiecesInTheirPlace) {
  for (const auto& [text, tidy] : std::vector<std::pair<std::string, std::string>>{
           {"", ""},
           {" severity | level | 1 ;; functionType|TYPE|A, ,b ;",
            "SEVERITY|LEVEL|1;FUNCTIONTYPE|TYPE|A,b;"},
           {"ne|.1,.2", "NE|NE|.1,.2;"},
           {"NE|NE|.1;junk;a|b|c|d;|", "NE|NE|.1;||,;||,;||,;"}}) {
    EXPECT_EQ(ackCondToString(parseString2AckCond(text)), tidy);
    EXPECT_EQ(parseString2AckCond(tidy), parseString2AckCond(text));
  }
}

TEST_F(Conditions, MatchOnEachKindOfField) {
  const AlmRecord_t alarm{
      .NE = {".1.2"}, .NEType = 7, .FDN = ".1.2.5.9", .AlarmInfo = {8, 30}, .Level = 2, .Type = 4};
  const auto matches = [&](const char* text) {
    const auto expression = AlarmExpFactory::createCommonExp(parseString2AckCond(text));
    return expression ? std::optional(expression->matches(alarm)) : std::nullopt;
  };
  for (const char* text : {"", "s|LEVEL|1,2", "severity|2", "t|TYPE|Equipment", "functionType|4",
                           "NE|.9,.1.2", "NE|.", "FDN|.1.2.5", "NETYPE|7", "NETYPE|-1",
                           "INFO|1,1,8,30", "INFO|8,-1", "INFO|-1,30", "NETYPE|,;NE|.1.2"}) {
    EXPECT_EQ(matches(text), true) << text;
  }
  for (const char* text :
       {"s|LEVEL|1,3", "t|TYPE|Security", "NE|.1.2.5", "NE|.1.23", "FDN|.1.2.50", "NETYPE|8",
        "INFO|7,30,8,31", "LEVEL|2;NE|.9", "LEVEL|1;LEVEL|2", "NE|.9;NE|.1.2"}) {
    EXPECT_EQ(matches(text), false) << text;
  }
  for (const char* text : {"COLOUR|red", "COLOUR|,", "LEVEL|2;junk", "LEVEL|2,6", "LEVEL|2x",
                           "TYPE|0", "TYPE|Weather", "NETYPE|x", "INFO|8,30,1"}) {
    EXPECT_EQ(matches(text), std::nullopt) << text;
  }
}

// A set of more expressions than a word of its index has bits, changed at both ends of each word.
TEST_F(Conditions, AnExpressionSetMatchesWhenOneOfItsExpressionsDoes) {
  constexpr int32_t kRules = 150;
  const auto conditionsOf = [](int32_t id) {
    return parseString2AckCond(fmt::format("LEVEL|{};TYPE|{},{};NETYPE|{}", 1 + id % kAlarmLevelMax,
                                           1 + id % kAlarmTypeMax, 1 + id / 7 % kAlarmTypeMax,
                                           id % 40));
  };
  AlarmExpSet set;
  std::map<int32_t, std::unique_ptr<AlarmExp>> held;
  const auto insert = [&](int32_t id) {
    set.insert(id, AlarmExpFactory::createCommonExp(conditionsOf(id)));
    held.try_emplace(id, AlarmExpFactory::createCommonExp(conditionsOf(id)));
  };
  const auto expectSameDecisions = [&] {
    for (int32_t level = -1; level <= kAlarmLevelMax + 1; ++level) {
      for (int32_t type = 0; type <= kAlarmTypeMax + 1; ++type) {
        for (int32_t neType = 0; neType <= 40; ++neType) {
          const AlmRecord_t alarm{.NEType = neType,
                                  .Level = static_cast<int8_t>(level),
                                  .Type = static_cast<int8_t>(type)};
          const bool any = std::ranges::any_of(
              held, [&](const auto& entry) { return entry.second->matches(alarm); });
          ASSERT_EQ(set.anyMatches(alarm), any) << level << " " << type << " " << neType;
        }
      }
    }
  };
  EXPECT_FALSE(set.anyMatches(AlmRecord_t{}));
  for (int32_t id = 0; id < kRules; ++id) insert(id);
  ASSERT_NO_FATAL_FAILURE(expectSameDecisions());

  // An id keeps its expression; ids go from the first, the last and the middle of words.
  set.insert(5, AlarmExpFactory::createCommonExp(parseString2AckCond("")));
  set.eraseIf([](int32_t id) { return id % 64 == 0 || id % 64 == 63 || id % 3 == 1; });
  std::erase_if(held, [](const auto& entry) {
    return entry.first % 64 == 0 || entry.first % 64 == 63 || entry.first % 3 == 1;
  });
  set.erase(kRules - 1);
  held.erase(kRules - 1);
  ASSERT_NO_FATAL_FAILURE(expectSameDecisions());
  EXPECT_TRUE(set.contains(5));
  EXPECT_FALSE(set.contains(1));

  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.anyMatches(AlmRecord_t{}));
}

// A change to a set that runs out of memory at any of its allocations leaves it deciding as before,
// and one that succeeds decides with the change.
TEST_F(Conditions, AnExpressionSetThatCannotBeChangedKeepsDeciding) {
  const AlmRecord_t critical{.Level = 1, .Type = 1};
  const AlmRecord_t minor{.Level = 3, .Type = 1};
  const auto expression = [](const char* conditions) {
    return AlarmExpFactory::createCommonExp(parseString2AckCond(conditions));
  };
  const auto decisions = [&](const AlarmExpSet& set) {
    return std::pair(set.anyMatches(critical), set.anyMatches(minor));
  };
  struct Case {
    const char* name;
    std::function<void(AlarmExpSet&)> change;
    std::pair<bool, bool> after;
  };
  const std::vector<Case> cases{
      {"insert", [&](AlarmExpSet& set) { set.insert(2, expression("LEVEL|3")); }, {true, true}},
      {"insert of several",
       [&](AlarmExpSet& set) {
         AlarmExpSet::Added added;
         added.emplace_back(2, expression("LEVEL|3"));
         added.emplace_back(3, expression("LEVEL|2"));
         set.insert(std::move(added));
       },
       {true, true}},
      {"erase", [&](AlarmExpSet& set) { set.erase(1); }, {false, false}},
  };
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.name);
    for (int64_t nth = 1;; ++nth) {
      AlarmExpSet set;
      set.insert(1, expression("LEVEL|1"));
      bool failed = false;
      {
        const FailingAllocation failing(nth);
        try {
          tried.change(set);
        } catch (const std::bad_alloc&) {
          failed = true;
        }
      }
      if (!failed) {
        EXPECT_EQ(decisions(set), tried.after);
        break;
      }
      EXPECT_EQ(decisions(set), std::pair(true, false)) << "allocation " << nth;
    }
  }
}

TEST(TimeOfDay, IsHoursAndMinutes) {
  EXPECT_EQ(TimeFormatStringToLong("1:05"), 3900);
  EXPECT_EQ(TimeFormatStringToLong("23:59"), 86340);
  EXPECT_TRUE(checkAutoTaskTimeValid("00:00"));
  for (const char* text :
       {"", "1", ":", "1:", "24:00", "1:60", "-1:00", "+1:00", "1:00:00", "001:00"}) {
    EXPECT_FALSE(checkAutoTaskTimeValid(text)) << text;
  }
}

}  // namespace
}  // namespace Zovoru::test
