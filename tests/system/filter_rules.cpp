// Shield rules and northbound filter rules.
#include <tuple>

#include "platform/host/shield_check.h"
#include "tests/filter/rules.h"
#include "tests/support/records.h"
#include "tests/system/subjects.h"

namespace Zovoru::test {
namespace {

// In the form in which a restart loads it.
QzFMAlarmShieldAttr ruleOn(const std::string& nes, int32_t id = 0) {
  return rule("ACTIVE=1|MEMO=m|LEVEL=1,2|NE=" + nes, id);
}

// The operations of either manager, under one set of names.
template <class Manager, auto Add, auto Update, auto Delete>
struct RuleKind {
  static Manager& manager() { return *Manager::instance(); }

  static int32_t addAndNumber(Rules& rules) {
    uint32_t failed = 0;
    return (manager().*Add)(rules, StringList(rules.size(), "first owner"), failed);
  }

  static int32_t add(Rules rules) { return addAndNumber(rules); }

  static int32_t update(Rules rules) {
    Rules changed;
    uint32_t failed = 0;
    return (manager().*Update)(rules, changed, StringList(rules.size(), "next owner"), failed);
  }

  static int32_t remove(const Rules& rules) {
    uint32_t failed = 0;
    return (manager().*Delete)(rules, {}, failed);
  }

  static int32_t delMO(const std::string& fdn) {
    int32_t found = 0;
    int32_t processed = 0;
    return manager().delMO(fdn, found, processed);
  }

  static void stock() {
    EXPECT_OK(add({ruleOn(".11"), ruleOn(".12"), ruleOn(".13"), ruleOn(".14"), ruleOn(".9"),
                   ruleOn(".8,.9")}));
  }

  static void report(const std::string& kind, Picture& picture) {
    Rules rules;
    StringList owners;
    EXPECT_OK(manager().queryAlarmShieldAttr(rules, owners));
    auto held = rules.begin();
    for (const std::string& owner : owners) {
      picture[kind + std::to_string(held->FilterID)] += testing::PrintToString(*held) + owner;
      ++held;
    }
  }

  static void work(int32_t serial) {
    const std::string ne = ownNE(serial);
    Rules rules{ruleOn(ne + ".1"), ruleOn(ne + ".2"), ruleOn(ne + ".3")};
    ASSERT_OK(addAndNumber(rules));
    EXPECT_OK(update({ruleOn(ne + ".3," + ne + ".4", rules.front().FilterID)}));
    EXPECT_OK(remove({*std::next(rules.begin())}));
    EXPECT_OK(delMO(ne + ".3"));
  }

  // The stock's ids begin at `first`. The rules are read from their text beforehand, so that
  // memory failing in a change fails in the manager.
  static void listChanges(const std::string& kind, int32_t first, std::vector<Change>& changes) {
    using enum Promise;
    changes.insert(changes.end(),
                   {{kind + "Add", AllOrNothing,
                     [added = Rules{ruleOn(".15"), ruleOn(".16,.17")}] { return add(added); }},
                    {kind + "Update", ItemByItem,
                     [changed = Rules{ruleOn(".18", first), ruleOn(".12,.19", first + 1)}] {
                       return update(changed);
                     }},
                    {kind + "Delete", ItemByItem,
                     [=] {
                       return remove({{first + 2}, {first + 3}});
                     }},
                    {kind + "DelMO", AllOrNothing, [] { return delMO(kDeletedNE); }}});
  }
};

using Shield = RuleKind<QzFMAlarmShieldManager, &QzFMAlarmShieldManager::addAlarmShieldAttr,
                        &QzFMAlarmShieldManager::updataAlarmShieldAttr,
                        &QzFMAlarmShieldManager::delAlarmShieldAttr>;
using Northbound =
    RuleKind<CNBAlmFilterMgr, &CNBAlmFilterMgr::addNBAlmFiltRules,
             &CNBAlmFilterMgr::updateNBAlmFiltRules, &CNBAlmFilterMgr::delNBAlmFiltRules>;

void stock() {
  Shield::stock();
  Northbound::stock();
}

void report(Picture& picture) {
  Shield::report("shield rule ", picture);
  Northbound::report("northbound rule ", picture);
  // The check is loaded at its first use, as a synchronisation has it loaded, and then follows the
  // notices. So this shows what has been stored and announced since.
  std::ignore = FMAlmShieldApiImpl::instance()->loadRules([](NameValueList& rules) {
    return QzFMAlarmShieldManager::instance()->queryAlarmShieldNameValue(rules);
  });
  for (int32_t number = 8; number <= 19; ++number) {
    const std::string ne = "." + std::to_string(number);
    picture["shielding of " + ne] =
        joined(FMAlmShieldApiImpl::instance()->isNeedShield(alarmOn(ne)));
  }
}

void work(int32_t serial) { serial % 2 == 0 ? Shield::work(serial) : Northbound::work(serial); }

}  // namespace

Subject filterRules() {
  Subject subject{stock, report, work, {}};
  Shield::listChanges("Shield", 1, subject.changes);
  Northbound::listChanges("Northbound", 7, subject.changes);
  return subject;
}

}  // namespace Zovoru::test
