#include "platform/host/timers.h"
#include "tests/autoack/rules.h"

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
