/*
 * Follows the effect of redefinition rules on the names of alarm kinds. A rule change has to reach
 * the stored rules, the name in force, the version, the name events and the device extension, and
 * these must agree even when a statement fails. The fixture gives two kinds their base names and
 * registers a device that records what it is told; effect() then puts the outcome into one line of
 * text. After a restart the tests call init() on the manager before they check the names again,
 * except where noted by the test's own order of calls.
 */
#include "tests/redefine/redefine_test.h"

namespace Zovoru::test {
namespace {

// Lacks the interface for redefinition changes, so it stands for a device that cannot be told
// about new names.
struct MuteDevice : DEVBusinessExtension {
  int32_t getNeActiveAlarm(const ITOpInfo&, const std::string&, AlmRecordPtrList&,
                           int32_t) override {
    return DeviceAnswer::NotServed;
  }
};

struct ListeningDevice : MuteDevice, FMExecutableExtension {
  std::list<SProcInfo> processes;
  StringList names;
  std::map<AlarmInfo_t, std::string> told;  // The last name of each kind.
  bool throws = false;

  int32_t onRedefineChange(const std::list<SProcInfo>& given,
                           const std::list<RedefineInfo_t>& changes) override {
    // Throws before anything is recorded, so a failed call leaves no names behind.
    if (throws) throw std::runtime_error("no device");
    processes = given;
    for (const RedefineInfo_t& change : changes) {
      names.push_back(change.Name);
      told[change.AlarmInfo] = change.Name;
    }
    return 0;
  }
};

Rule inactive(Rule rule) {
  rule.m_Active = false;
  return rule;
}

class RedefinedNames : public RedefineTest {
 protected:
  void SetUp() override {
    // The base fixture has to be set up first, since the base names are stored through the running
    // service.
    RedefineTest::SetUp();
    host.extensions.add(kTrapProbeExtension, device);
    // The first of the two names of {7, 1} is the one in force, but name events are sent for both:
    // "5:base 5:other".
    ASSERT_OK(CAlarmExpOperator::instance()->storeBaseNames(
        {{{7, 1}, "base"}, {{7, 1}, "other"}, {{7, 2}, "second"}}));
  }

  static std::string inForce(int32_t alarmId) {
    std::string name;
    EXPECT_OK(CAlarmExpOperator::instance()->getAlarmName({7, alarmId}, name));
    return name;
  }

  // The name events, what the device was told, and the name in force of kind {7, 1}.
  std::string effect() {
    // Takes the events and the device's names away, so each call tells only what came since the
    // last one. "4:A 4:A [A] A" reads as two events with code 4, the device told "A", and "A" in
    // force. Code 5 goes with a return to the base names.
    std::string text;
    for (const auto& [code, names] : host.events.alarmNames.take()) {
      EXPECT_THAT(names, SizeIs(1));
      text += LongToString(code) + ':' + names.front().Name + ' ';
    }
    return text + '[' + List2String(std::exchange(device->names, {}), ",") + "] " + inForce(1);
  }

  const std::shared_ptr<ListeningDevice> device = std::make_shared<ListeningDevice>();
};
ON_BOTH_DATABASES(RedefinedNames);

TEST_P(RedefinedNames, FollowARuleThroughItsLife) {
  const Rule a = ruleFor(1, {}, "A");
  const Rule b = ruleFor(1, {}, "B");
  // Storing the same rule again announces nothing. Deleting a rule that is inactive or gives no
  // name still sends the base names as events, but the device is not told again. Kind 3 has no
  // base names, so its rules change nothing.
  const struct {
    Rule before;
    const char* added;
    Rule after;
    const char* modified;
    const char* deleted;
  } cases[] = {
      {a, "4:A 4:A [A] A", b, "4:B 4:B [B] B", "5:base 5:other [base] base"},
      {a, "4:A 4:A [A] A", a, "[] A", "5:base 5:other [base] base"},
      {a, "4:A 4:A [A] A", inactive(a), "5:base 5:other [base] base", "5:base 5:other [] base"},
      {a, "4:A 4:A [A] A", ruleFor(1), "5:base 5:other [base] base", "5:base 5:other [] base"},
      {inactive(a), "[] base", a, "4:A 4:A [A] A", "5:base 5:other [base] base"},
      {ruleFor(1), "[] base", ruleFor(1, {".1"}, "B"), "4:B 4:B [B] B",
       "5:base 5:other [base] base"},
      {a, "4:A 4:A [A] A", ruleFor(2, {}, "A"), "5:base 5:other 4:A [base,A] base",
       "5:second [second] base"},
      {ruleFor(3, {}, "A"), "[] base", ruleFor(3, {}, "B"), "[] base", "[] base"},
  };
  for (const auto& [before, added, after, modified, deleted] : cases) {
    const Rule old = add({before}).done.front();
    EXPECT_EQ(effect(), added);
    EXPECT_OK(modify({withId(old.m_RuleID, after)}, {old}).result);
    EXPECT_EQ(effect(), modified);
    // The rule is found by its id alone; the kind in the given rule, 99, does not matter.
    EXPECT_OK(remove({withId(old.m_RuleID, ruleFor(99))}).result);
    EXPECT_EQ(effect(), deleted);
  }
}

TEST_P(RedefinedNames, FollowEveryRuleThatTookEffectBesideOnesRefusedOfItsKind) {
  // The second rule is refused, but it is of the same alarm kind as the first, whose name must
  // still take effect.
  EXPECT_EQ(add({ruleFor(1, {}, "A"), ruleFor(1, {".1"}, "X")}).result, Result::Partial);
  EXPECT_EQ(effect(), "4:A 4:A [A] A");
  EXPECT_EQ(modify({withId(1, ruleFor(1, {}, "B")), withId(9, ruleFor(1, {".2"}, "X"))}).result,
            Result::Partial);
  EXPECT_EQ(effect(), "4:B 4:B [B] B");
  EXPECT_EQ(remove({withId(1, ruleFor(1)), withId(9, ruleFor(1))}).result, Result::Partial);
  EXPECT_EQ(effect(), "5:base 5:other [base] base");

  const Outcome out = add({ruleFor(1, {}, "C"), ruleFor(1, {".1"}, "X")});
  EXPECT_EQ(effect(), "4:C 4:C [C] C");
  // The rule refused in the add is in the list again, and the failed kinds must keep its name out
  // without holding back the other rule of alarm 1.
  EXPECT_OK(manager().handleExpChangeEvent(
      CAlarmRedefineMgr::kAdd, {out.done.front(), ruleFor(1, {".1"}, "X")}, out.failedKinds, {}));
  EXPECT_EQ(effect(), "4:C 4:C [C] C");
}

TEST_P(RedefinedNames, OfAMovedRuleReachTheDeviceForBothKinds) {
  const Rule old = add({ruleFor(1, {}, "A")}).done.front();
  effect();
  // A rule that moves to another kind touches two: the old one returns to its base name and the
  // new one is renamed.
  EXPECT_OK(modify({withId(old.m_RuleID, ruleFor(2, {}, "B"))}, {ruleFor(1)}).result);
  EXPECT_EQ(effect(), "5:base 5:other 4:B [base,B] base");
  EXPECT_EQ(inForce(2), "B");
  EXPECT_EQ(device->told, (std::map<AlarmInfo_t, std::string>{{{7, 1}, "base"}, {{7, 2}, "B"}}));
}

TEST_P(RedefinedNames, KeepTheNameThatAStoredRuleStillGivesAndFollowADeletedObject) {
  add({ruleFor(1, {".9"}, "A"), ruleFor(2, {".9"}, "S")});
  // A rule without a name leaves the name given by another rule of its kind alone, and so does its
  // removal below.
  const Rule unnamed = add({ruleFor(1, {".8"})}).done.front();
  add({ruleFor(2, {".8"}, "T")});
  EXPECT_EQ(effect(), "4:A 4:A 4:S 4:T [A,S,T] A");
  EXPECT_EQ(inForce(2), "T");
  EXPECT_OK(remove({unnamed}).result);
  // Rule 4 no longer gives "T", so kind 2 falls back to "S" from rule 2, which is still stored.
  EXPECT_OK(modify({withId(4, ruleFor(2, {".8"}))}).result);
  EXPECT_EQ(effect(), "4:S [S] A") << "the kinds that stored rules rename stay renamed";

  // Deletes the rules on ".9", the last ones that gave names, so both kinds go back to their base
  // names.
  EXPECT_OK(manager().delMO(".9"));
  EXPECT_EQ(effect(), "5:base 5:other 5:second [base,second] base");
  EXPECT_EQ(inForce(2), "second");
  restart();
  manager().init();
  EXPECT_EQ(inForce(1), "base");
  EXPECT_EQ(inForce(2), "second");
}

TEST_P(RedefinedNames, ChangeWithTheRulesOrNotAtAllAndReachTheDeviceOnlyWhenStored) {
  // Compares the last name the device was told with the one in force. A kind that it was never
  // told about must still have its base name.
  const auto expectInStep = [&](const char* step) {
    for (const AlarmInfo_t kind : {AlarmInfo_t{7, 1}, AlarmInfo_t{7, 2}}) {
      const auto told = device->told.find(kind);
      EXPECT_EQ(told == device->told.end() ? (kind.AlarmID == 1 ? "base" : "second") : told->second,
                inForce(kind.AlarmID))
          << step << ", kind " << kind.AlarmID;
    }
  };
  int32_t id = 0;
  // The later changes take the id by reference, because it is known only once the add has
  // succeeded.
  const std::pair<const char*, std::function<int32_t()>> changes[] = {
      {"add", [] { return add({ruleFor(1, {}, "A")}).result; }},
      {"modify", [&] { return modify({withId(id, ruleFor(1, {}, "B"))}).result; }},
      {"move", [&] { return modify({withId(id, ruleFor(2, {}, "C"))}).result; }},
      {"delete", [&] { return remove({withId(id, ruleFor(2))}).result; }},
  };
  for (const auto& [step, change] : changes) {
    // One fault hits the storing of the names and the other the raising of the version. Either
    // must undo the rule change as well.
    for (const char* failing : {"tbl_alarm_renaming", "tbl_fm_counter"}) {
      const RedefineAttrList before = stored().done;
      {
        const FailingStatement names(failing);
        EXPECT_NE(change(), Result::Ok) << step;
        // Makes sure that the change failed because of this fault and not before reaching it.
        EXPECT_TRUE(names.happened()) << step << ", " << failing;
      }
      EXPECT_EQ(stored().done, before) << step;
      expectInStep(step);
    }
    // The same change goes through once the fault is lifted, so the failed attempts left nothing
    // in its way.
    EXPECT_OK(change()) << step;
    if (id == 0) id = stored().done.front().m_RuleID;
    expectInStep(step);
    restart();
    manager().init();
    expectInStep(step);
  }
  EXPECT_EQ(inForce(1), "base");
  EXPECT_EQ(inForce(2), "second");
  EXPECT_EQ(device->told,
            (std::map<AlarmInfo_t, std::string>{{{7, 1}, "base"}, {{7, 2}, "second"}}));
}

// The names of a change stored elsewhere go in with the version, or not at all.
TEST_P(RedefinedNames, FollowAStoredChangeWholeOrNotAtAll) {
  // Hands over the change without adding the rule through the manager, so only the names and the
  // version are written here.
  const auto follow = [] {
    return manager().handleExpChangeEvent(CAlarmRedefineMgr::kAdd, {ruleFor(1, {}, "A")}, {}, {});
  };
  for (const char* failing : {"tbl_alarm_renaming", "tbl_fm_counter"}) {
    {
      const FailingStatement names(failing);
      EXPECT_NE(follow(), Result::Ok) << failing;
      EXPECT_TRUE(names.happened()) << failing;
    }
    if (std::string_view(failing) == "tbl_fm_counter") {
      EXPECT_THAT(host.traces.take(), Contains(HasSubstr("upgradeVersion fail, code is")));
    }
    EXPECT_EQ(effect(), "[] base") << failing;
    // The names are loaded anew, which shows that the failed attempt left nothing in the tables.
    restart();
    manager().init();
    EXPECT_EQ(inForce(1), "base") << failing;
  }
  EXPECT_OK(follow());
  EXPECT_EQ(effect(), "4:A 4:A [A] A");
  restart();
  manager().init();
  EXPECT_EQ(inForce(1), "A");
}

TEST_P(RedefinedNames, FollowADeletedObjectAllOrNothing) {
  add({ruleFor(1, {".9"}, "A")});
  effect();
  // Fails a later statement in each round until the delete needs fewer than nth. A failed check
  // also ends the loop, which might otherwise never succeed.
  for (int nth = 1; !HasFailure(); ++nth) {
    int32_t result = 0;
    {
      const FailingStatement failing(nth);
      result = manager().delMO(".9");
      // Success is allowed only if the fault was never met; an error swallowed on the way would
      // show here.
      EXPECT_EQ(result == Result::Ok, !failing.happened()) << "statement " << nth;
    }
    restart();
    manager().init();
    if (result == Result::Ok) break;
    // A failed delete announces nothing and leaves the old name, also after the restart.
    EXPECT_EQ(effect(), "[] A") << "statement " << nth;
    EXPECT_THAT(stored().done, SizeIs(1));
  }
  EXPECT_EQ(effect(), "5:base 5:other [base] base");
  EXPECT_THAT(stored().done, IsEmpty());
}

TEST_P(RedefinedNames, SkipFailedKindsRaiseTheVersionOnceAndOutlastARestart) {
  int32_t before = 0;
  int32_t after = 0;
  EXPECT_OK(AlmExpVersionID::instance()->getVersion(before));
  // The second name is not UTF-8 and is refused, while the first is stored.
  EXPECT_EQ(add({ruleFor(1, {}, "A"), ruleFor(2, {}, "\xff")}).result, Result::Partial);
  EXPECT_OK(AlmExpVersionID::instance()->getVersion(after));
  // One call raises the version by one, however many rules it carries.
  EXPECT_EQ(after, before + 1);
  restart();
  EXPECT_EQ(effect(), "4:A 4:A [A] A");
  EXPECT_EQ(inForce(2), "second");

  // Among rules for one kind the last active one wins, so "C" replaces "B" and the inactive "D"
  // does not count. The merge sends no events and does not tell the device.
  EXPECT_OK(CAlarmRedefineMgr::mergeRedefinedNameToAlmExp(
      {ruleFor(1, {}, "B"), ruleFor(1, {}, "C"), inactive(ruleFor(1, {}, "D"))}));
  EXPECT_EQ(effect(), "[] C");
}

TEST_P(RedefinedNames, ChangeWhateverTheListenersDo) {
  const auto rename = [&](const char* name) {
    return manager().handleExpChangeEvent(CAlarmRedefineMgr::kAdd, {ruleFor(1, {}, name)}, {}, {});
  };
  // The name is already stored when the device is told, so its exception does not undo the change.
  device->throws = true;
  EXPECT_OK(rename("A"));
  EXPECT_EQ(effect(), "4:A 4:A [] A");
  host.extensions.add(kTrapProbeExtension, std::make_shared<MuteDevice>());
  EXPECT_OK(rename("B"));
  // A registered but empty extension must be passed over as well.
  host.extensions.add(kTrapProbeExtension, nullptr);
  host.events.answer = Result::Fail;
  // The refused event shows in the result of this call, yet the name "C" takes effect. Adding a
  // rule, as below, succeeds in the same situation.
  EXPECT_EQ(rename("C"), Result::Fail);
  EXPECT_OK(add({ruleFor(1, {}, "D")}).result);
  EXPECT_EQ(effect(), "4:B 4:B 4:C 4:C 4:D 4:D [] D");
}

TEST_P(RedefinedNames, ReachTheConfiguredProcessesOrTheDefaultOnes) {
  const std::list<SProcInfo> defaults{{{1024, 0, 0, 0}}, {{960, 0, 0, 0}}};
  // A process is four numbers separated by commas, and processes are separated by semicolons. One
  // bad entry, such as a fifth number or a letter, brings back the defaults for the whole list,
  // including its good entries.
  const std::pair<const char*, std::list<SProcInfo>> cases[] = {
      {nullptr, defaults},
      {"1,2,3,4;-5,6,7,8;", {{{1, 2, 3, 4}}, {{-5, 6, 7, 8}}}},
      {"1,2,3,4;5,6,7,8,9", defaults},
      {"1,2,3,x", defaults},
  };
  for (const auto& [text, processes] : cases) {
    Settings changed = *settings();
    if (text) changed.configurationCentre["/zelt/tarn/system/redefineforwardprocinfo"] = text;
    applySettings(changed);
    // The process list is read again here, after the settings have changed.
    manager().init();
    // Adding and then removing a rule makes the device hear of a change, which is how it gets the
    // process list.
    EXPECT_OK(remove(add({ruleFor(1, {}, "A")}).done).result);
    EXPECT_EQ(device->processes, processes);
  }
}

}  // namespace
}  // namespace Zovoru::test
