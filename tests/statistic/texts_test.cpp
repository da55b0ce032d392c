#include "platform/tables/alarm_names.h"
#include "tests/statistic/fixture.h"

namespace Zovoru::test {
namespace {

struct NamedTypes : TestInventory {
  std::map<int32_t, std::string> names{{7, "Router"}, {2, "Fibre"}, {3, ""}};

  std::optional<std::string> neTypeName(int32_t type) const override { return linkTypeName(type); }
  std::optional<std::string> linkTypeName(int32_t type) const override {
    return names.contains(type) ? std::optional(names.at(type)) : std::nullopt;
  }
};

class Texts : public StatisticTest {
 protected:
  void SetUp() override {
    StatisticTest::SetUp();
    HostServices services = host.services();
    services.inventory = inventory;
    installHostServices(services);
  }

  static StatRlt_t textsOf(const StatItem_t& request, int32_t form, int32_t topN = 0) {
    StatRlt_t texts;
    EXPECT_OK(CAlmStatistic::Instance()->Statistic(1, request, inLogs({1, 3}), texts, form, topN));
    return texts;
  }

  static void nameAlarm(AlarmInfo_t kind, const std::string& name) {
    ASSERT_OK(CAlarmExpOperator::instance()->storeBaseNames({{kind, name}}));
  }

  std::shared_ptr<NamedTypes> inventory = std::make_shared<NamedTypes>();
};
ON_BOTH_DATABASES(Texts);

TEST_P(Texts, SpellEachItemAsNumbersOrAsNames) {
  AlmRecord_t known = alarmOn(".1", 1001, 2);
  known.FDN = ".1.5";
  known.LinkFDN = ".8";
  known.LinkType = 2;
  const AlmRecord_t unknown{.NE = {".2"},
                            .NEType = 9,
                            .AlarmInfo = {9, 5},
                            .Level = 9,
                            .Type = 65,
                            .OccurUtc = 0,
                            .LinkType = 3};
  raiseAlarms({known, finished(unknown)});
  nameAlarm(known.AlarmInfo, "Link down");

  const struct {
    StatItem_t request;
    StringList numbers;
    StringList names;
  } cases[] = {
      {{.NEFDN = 1}, {".1", ".2"}, {"NE .1", "NE .2"}},
      {{.FDN = 1}, {".1.5", ".2"}, {"NE .1.5", "NE .2"}},
      {{.NEType = 1}, {"7", "9"}, {"Router", "Unknown NEType 9"}},
      {{.AlarmName = 1}, {"7:1001", "9:5"}, {"Link down[Router, 1001]", "Unknown AlarmName N9A5"}},
      {{.AlarmLevel = 1}, {"2", "9"}, {"Major", "Unknown AlarmLevel 9"}},
      {{.AlarmType = 1}, {"1", "65"}, {"Communications", "Unknown AlarmType 65"}},
      {{.Category = 1}, {"1", "3"}, {"Current alarms", "History alarms"}},
      {{.Status = 1}, {"1", "4"}, {"Active", "Cleared and acknowledged"}},
      {{.Day = 1}, {"19700101", "20231114"}, {"1970-01-01", "2023-11-14"}},
      {{.Hour = 1}, {"0", "22"}, {"00:00-00:59", "22:00-22:59"}},
      {{.LinkFDN = 1}, {".8"}, {"NE .8"}},
      {{.LinkType = 1}, {"2", "3"}, {"Fibre", "Unknown LinkType 3"}},
  };
  for (const auto& [request, numbers, names] : cases) {
    EXPECT_EQ(textsOf(request, StatTextForm::Numbers).item1s, numbers);
    EXPECT_EQ(textsOf(request, StatTextForm::Names).item1s, names);
  }
}

TEST_P(Texts, FollowTheOrderOfTheItemsAndOfTheRanking) {
  raiseAlarms({alarmOn(".1", 1, 1), alarmOn(".2", 1, 3), alarmOn(".2", 1, 3)});
  const StatRlt_t texts =
      textsOf({.NEFDN = 3, .AlarmLevel = 1, .Category = 4, .Hour = 2}, StatTextForm::Numbers, 5);
  EXPECT_THAT(texts.item1s, ElementsAre("3", "1"));
  EXPECT_THAT(texts.item2s, ElementsAre("22"));
  EXPECT_THAT(texts.item3s, ElementsAre(".1", ".2"));
  EXPECT_THAT(texts.item4s, ElementsAre("1"));
  EXPECT_THAT(texts.data, ElementsAre(0, 2, 1, 0));
}

TEST_P(Texts, GiveAnObjectsFdnWhetherItsSourceNamedItByFdnOrByOid) {
  inventory->oidPrefix = "oid";
  AlmRecord_t byOid = alarmOn(".2");
  byOid.FDN = "oid.2";
  raiseAlarms({alarmOn(".1"), byOid});
  EXPECT_THAT(textsOf({.FDN = 1}, StatTextForm::Numbers).item1s, ElementsAre(".1", ".2"));
}

TEST_P(Texts, StayInStepWithTheCountsWhenALinkHasNoFdn) {
  AlmRecord_t linked = alarmOn(".1");
  linked.LinkFDN = ".8";
  raiseAlarms({linked, linked, linked});
  sql("update tbl_cur_alm set LinkFDNId = 0 where LogId = 1");
  EXPECT_THAT(textsOf({.LinkFDN = 1}, StatTextForm::Numbers).item1s, ElementsAre("", ".8"));
  EXPECT_THAT(textsOf({.LinkFDN = 1}, StatTextForm::Names).item1s, ElementsAre("", "NE .8"));
}

TEST_P(Texts, OfAnAlarmKindCopeWithAMissingOrAnOverlongNEType) {
  raiseAlarms({alarmOn(".1", 4)});
  nameAlarm({7, 4}, "Fan");
  inventory->names.erase(7);
  EXPECT_THAT(textsOf({.AlarmName = 1}, 2).item1s, ElementsAre("Fan[Unknown NEType:7, 4]"));
  inventory->names[7] = std::string(61, 'x') + "\u00e9";
  EXPECT_THAT(textsOf({.AlarmName = 1}, 2).item1s, ElementsAre("Fan[" + std::string(61, 'x')));
}

}  // namespace
}  // namespace Zovoru::test
