// The reads and the calls that change no table, with each of their allocations failing in turn, and
// from each on: they answer with a code and let nothing out, and once memory suffices they answer
// as before.
#include <cxxabi.h>
#include <link.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fm/admc_config.h"
#include "fm/alarm_knowledge.h"
#include "fm/auto_acknowledge.h"
#include "fm/name_groups.h"
#include "fm/ne_synchronisation_attributes.h"
#include "fm/northbound_filter_manager.h"
#include "fm/object_groups.h"
#include "fm/redefine_rules.h"
#include "fm/shield_rule_manager.h"
#include "fm/user_template_log.h"
#include "platform/alarm/interface_types.hh"
#include "src/fm/fm_autoconfirm/condition_text.h"
#include "tests/support/allocations.h"
#include "tests/support/host.h"
#include "tests/system/fixture.h"

namespace Zovoru::test {
namespace {

// Runs the managers' reads while memory allocations fail, and checks that every public operation
// of the managers is accounted for. The list from reads() feeds the FailedReads suite, which takes
// each read's undisturbed result code as its reference and expects that code again after every
// failure. The names in the list also serve the coverage check at the end, which sets the headers'
// public functions and the library's exported symbols against kSweptBy and kExcluded. A read that
// is renamed here must therefore be renamed in kSweptBy too.
struct Read {
  std::string name;
  std::function<int32_t()> run;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Read.
// Without it a parameter would be printed as raw bytes.
inline void PrintTo(const Read& read, std::ostream* out) { *out << read.name; }

// The suite takes its parameters from this list before any test has started a manager. So each
// entry calls instance() inside its lambda, at run time, and not while the list is built.
std::vector<Read> reads() {
  return {
      {"KnowledgeQuery",
       [] {
         // Outputs are local to the lambda, so each run starts with an empty container and nothing
         // carries over from a run that failed halfway. Only the result code leaves the lambda.
         CAlmKnowlgLog::Entries entries;
         return CAlmKnowlgLog::instance()->Query({{-1, -1}}, entries);
       }},
      {"NameGroups",
       [] {
         std::map<int32_t, AlarmNameGroupAttr_t> groups;
         return CNameGroupConfigMgr::instance()->getAllAlarmNameGroups(groups);
       }},
      {"AutoAckRules",
       [] {
         AutoAckAttrSeq rules;
         StringList owners;
         int32_t delay = 0;
         std::string startTime;
         return QzFMAutoAckAlarm::instance()->getAckCond(AutoAckMode::CustomRules, rules, owners,
                                                         delay, startTime);
       }},
      {"AutoAckTask", [] { return QzFMAutoAckAlarm::instance()->restartAutoConfirmTask("01:00"); }},
      {"AutoAckFromMemory",
       [rules =
            AutoAckAttrList{
                {.Active = 1, .RuleId = 90, .AckCond = parseString2AckCond("LEVEL|1")}}] {
         // The rule is built once, when the list is made, and captured. Parsing its condition text
         // is therefore no part of the run whose allocations fail.
         return QzFMAutoAckAlarm::instance()->setAckCond4Lumo(rules, 0);
       }},
      {"RedefineRules",
       [] {
         RedefineAttrList rules;
         StringList owners;
         return CAlarmRedefineMgr::instance()->getAlarmRedefineAttrs(kAlice, rules, owners);
       }},
      {"ADMCRules",
       [] {
         NameValueList pairs;
         return CADMCConfigMgr::instance()->getADMCAttrs(pairs);
       }},
      {"ADMCKinds",
       [] {
         std::list<AlarmInfo_t> kinds;
         return CADMCConfigMgr::instance()->getADMCRules(kinds);
       }},
      {"ObjectGroups",
       [] {
         std::map<int32_t, ObjectGroupAttr_t> groups;
         return CObjGroupConfigMgr::instance()->queryObjectGroupAttrs(kAlice, {1, 2}, groups);
       }},
      {"RedefineTable",
       [] {
         NameValueList pairs;
         return CAlarmRedefineMgr::instance()->getAlarmRedefineTable(pairs);
       }},
      {"AutoAckNEs",
       [] {
         StringList nes;
         return QzFMAutoAckAlarm::instance()->getNEListbyRuleID(1, nes);
       }},
      {"SyncAttributes",
       [] {
         NEAutoSynAttrList entries;
         return CNEAutoSynAttrMgr::instance()->getNEAutoSynAttrs(entries);
       }},
      {"ShieldRules",
       [] {
         // In kSweptBy this case also stands for CAlmFiltRuleMgrBase::queryAlarmShieldAttr, the
         // base class function behind the call.
         QzFMAlarmShieldAttrList rules;
         StringList owners;
         return QzFMAlarmShieldManager::instance()->queryAlarmShieldAttr(rules, owners);
       }},
      {"NorthboundTexts",
       [] {
         // Called through the northbound manager, but kSweptBy lists the function under
         // CAlmFiltRuleMgrBase, whose header declares it.
         NameValueList texts;
         return CNBAlmFilterMgr::instance()->queryAlarmShieldNameValue(texts);
       }},
      {"StoredShieldTexts",
       [] {
         NameValueList texts;
         // Called on the class itself, where the other entries go through an instance.
         return CAlmFiltRuleMgrBase::readStoredNameValues(false, texts);
       }},
      {"TemplatesOwn",
       [] {
         TemplateList templates;
         return CUserTemplateLog::instance()->GetUserAllTemplate(kAlice, templates);
       }},
      {"TemplatesShared",
       [] {
         // This read asks as kBob, while the other template reads ask as kAlice, because it is
         // about templates that somebody else shares.
         TemplateList templates;
         return CUserTemplateLog::instance()->GetUserSharedTemplate(kBob, kAnyTemplateType,
                                                                    templates);
       }},
      {"TemplatesByFlag",
       [] {
         TemplateList templates;
         return CUserTemplateLog::instance()->GetUserTemplateByAttr(kAlice, kAnyTemplateType,
                                                                    "autoOpen", 1, templates);
       }},
      {"TemplateContent",
       [] {
         std::string content;
         return CUserTemplateLog::instance()->GetUserSpecifiedTemplateContent(
             kAlice, {kAlice.UserName, "default"}, content);
       }},
  };
}

// One case is one read on one database: 19 reads on 2 databases make 38 cases.
class FailedReads : public SystemTest,
                    public testing::WithParamInterface<std::tuple<Read, Backend>> {
 protected:
  // The tuple is read by type, which compiles only while its two element types differ.
  void SetUp() override { startWithStock(std::get<Backend>(GetParam())); }

  // Refers into the parameter, which GoogleTest sets before it constructs the fixture and keeps
  // for the whole test.
  const Read& read = std::get<Read>(GetParam());
};

// The empty prefix leaves the suite name bare, so a case is called FailedReads.LetNothingOut/
// followed by the name made below.
INSTANTIATE_TEST_SUITE_P(, FailedReads,
                         testing::Combine(testing::ValuesIn(reads()),
                                          testing::Values(Backend::SQLite, Backend::PostgreSQL)),
                         [](const auto& test) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs each name to be unique, so the name of a Read must keep to that
                           // as well.
                           return std::get<Read>(test.param).name + "_" +
                                  testing::PrintToString(std::get<Backend>(test.param));
                         });

// Counts the allocations of one undisturbed run, then makes two disturbed runs and a plain one for
// each of them. With 3 allocations that is 3 rounds, and with none the loop is skipped.
TEST_P(FailedReads, LetNothingOut) {
  backToStock();
  // The reference is whatever code the undisturbed read gives, which need not be Ok. Running once
  // before the count also gets one-time work out of the way, so that the count fits the later
  // runs.
  const int32_t clean = read.run();
  int64_t allocations = 0;
  {
    // Counting lasts as long as this object, so the total must be fetched before the block ends.
    const AllocationCount counting;
    ASSERT_EQ(read.run(), clean);
    allocations = FailingAllocation::seen();
  }
  // Stops after the first round with a failed expectation, as later rounds would start from a
  // state already in doubt.
  for (int64_t nth = 1; nth <= allocations && !HasFailure(); ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
    {
      // Only this one allocation fails, so the code that handles the failure has memory again. The
      // block ends the failing before the next run.
      const FailingAllocation failing(nth);
      // The code is dropped on purpose: a disturbed read may give any code, as long as no
      // exception gets out.
      EXPECT_NO_THROW(std::ignore = read.run());
    }
    {
      // Here memory stays short from that point on, so the handling of the failure must itself
      // manage without allocating.
      const AllocationLimit limit(nth);
      EXPECT_NO_THROW(std::ignore = read.run());
    }
    // Both failure objects are gone by now. A different code would mean that a failed run left
    // something behind in the manager.
    EXPECT_EQ(read.run(), clean) << "once memory suffices";
  }
}

// Which sweep case covers each public operation of the managers below that the library exports.
// A new operation fails the check below with its name until a sweep covers it or it is excluded.
const std::map<std::string, std::string> kSweptBy{
    {"CADMCConfigMgr::getADMCAttrs", "ADMCRules"},
    {"CADMCConfigMgr::getADMCRules", "ADMCKinds"},
    {"CADMCConfigMgr::manageADMCConfig", "ADMCAdd"},
    {"CAlmKnowlgLog::Query", "KnowledgeQuery"},
    {"CAlmKnowlgLog::Update", "KnowledgeReplace"},
    {"CAlmKnowlgLog::add", "KnowledgeAdd"},
    {"CAlmKnowlgLog::del", "KnowledgeDelete"},
    {"CNameGroupConfigMgr::addSingleNameGroupAttr", "NameGroupAdd"},
    {"CNameGroupConfigMgr::updateSingleNameGroupAttr", "NameGroupUpdate"},
    {"CNameGroupConfigMgr::delSingleNameGroupAttr", "NameGroupDelete"},
    {"CNameGroupConfigMgr::addNameGroupAttrs", "NameGroupsAdd"},
    {"CNameGroupConfigMgr::updateNameGroupAttrs", "NameGroupsUpdate"},
    {"CNameGroupConfigMgr::delNameGroupAttrs", "NameGroupsDelete"},
    {"CNameGroupConfigMgr::batchDelGroupAttrs", "NameGroupsDeleteAtOnce"},
    {"CNameGroupConfigMgr::getAllAlarmNameGroups", "NameGroups"},
    {"CObjGroupConfigMgr::addObjectGroupAttrs", "ObjectGroupAdd"},
    {"CObjGroupConfigMgr::updateObjectGroupAttrs", "ObjectGroupUpdate"},
    {"CObjGroupConfigMgr::delObjectGroupAttrs", "ObjectGroupDelete"},
    {"CObjGroupConfigMgr::batchDelGroupAttrs", "ObjectGroupsDeleteAtOnce"},
    {"CObjGroupConfigMgr::delMO", "ObjectGroupsDelMO"},
    {"CObjGroupConfigMgr::queryObjectGroupAttrs", "ObjectGroups"},
    {"CAlarmRedefineMgr::addAlarmRedefineAttrs", "RedefineAdd"},
    {"CAlarmRedefineMgr::modifyAlarmRedefineAttrs", "RedefineModify"},
    {"CAlarmRedefineMgr::delAlarmRedefineAttrs", "RedefineDelete"},
    {"CAlarmRedefineMgr::delMO", "RedefineDelMO"},
    {"CAlarmRedefineMgr::mergeRedefinedNameToAlmExp", "NamesMerge"},
    {"CAlarmRedefineMgr::getAlarmRedefineAttrs", "RedefineRules"},
    {"CAlarmRedefineMgr::getAlarmRedefineTable", "RedefineTable"},
    {"QzFMAutoAckAlarm::setAckCond", "AutoAckAdd"},
    {"QzFMAutoAckAlarm::setAckMode", "AutoAckMode"},
    {"QzFMAutoAckAlarm::delMO", "AutoAckDelMO"},
    {"QzFMAutoAckAlarm::setAckCond4Lumo", "AutoAckFromMemory"},
    {"QzFMAutoAckAlarm::restartAutoConfirmTask", "AutoAckTask"},
    {"QzFMAutoAckAlarm::getAckCond", "AutoAckRules"},
    {"QzFMAutoAckAlarm::getNEListbyRuleID", "AutoAckNEs"},
    {"CNEAutoSynAttrMgr::getNEAutoSynAttrs", "SyncAttributes"},
    {"CNEAutoSynAttrMgr::delMO", "SyncAttributesDelMO"},
    {"QzFMAlarmShieldManager::addAlarmShieldAttr", "ShieldAdd"},
    {"QzFMAlarmShieldManager::updataAlarmShieldAttr", "ShieldUpdate"},
    {"QzFMAlarmShieldManager::delAlarmShieldAttr", "ShieldDelete"},
    {"QzFMAlarmShieldManager::delMO", "ShieldDelMO"},
    {"CNBAlmFilterMgr::addNBAlmFiltRules", "NorthboundAdd"},
    {"CNBAlmFilterMgr::updateNBAlmFiltRules", "NorthboundUpdate"},
    {"CNBAlmFilterMgr::delNBAlmFiltRules", "NorthboundDelete"},
    {"CNBAlmFilterMgr::delMO", "NorthboundDelMO"},
    // The engine of both kinds of filter rule, which their managers' operations run.
    {"CAlmFiltRuleMgrBase::addAlmFiltRules", "ShieldAdd"},
    {"CAlmFiltRuleMgrBase::updateAlmFiltRules", "ShieldUpdate"},
    {"CAlmFiltRuleMgrBase::delAlmFiltRules", "ShieldDelete"},
    {"CAlmFiltRuleMgrBase::delMOForFiltRules", "ShieldDelMO"},
    {"CAlmFiltRuleMgrBase::queryAlarmShieldAttr", "ShieldRules"},
    {"CAlmFiltRuleMgrBase::queryAlarmShieldNameValue", "NorthboundTexts"},
    {"CAlmFiltRuleMgrBase::readStoredNameValues", "StoredShieldTexts"},
    {"CUserTemplateLog::AddUserTemplate", "TemplateAdd"},
    {"CUserTemplateLog::ModifyUserTemplate", "TemplateModify"},
    {"CUserTemplateLog::ModifyUserTemplateName", "TemplateRename"},
    {"CUserTemplateLog::DelUserTemplate", "TemplateDelete"},
    {"CUserTemplateLog::SetUserTemplateAutoLoadAttr", "TemplateAutoLoad"},
    {"CUserTemplateLog::SetUserTemplateAutoOpenAttr", "TemplateAutoOpen"},
    {"CUserTemplateLog::SetUserTemplateAdditionAttr", "TemplateAddition"},
    {"CUserTemplateLog::SetUserTemplateSharedAttr", "TemplateUnshare"},
    {"CUserTemplateLog::GetUserAllTemplate", "TemplatesOwn"},
    {"CUserTemplateLog::GetUserSharedTemplate", "TemplatesShared"},
    {"CUserTemplateLog::GetUserTemplateByAttr", "TemplatesByFlag"},
    {"CUserTemplateLog::GetUserSpecifiedTemplateContent", "TemplateContent"},
};

// Public operations that no sweep runs, each with its reason.
const std::set<std::string> kExcluded{
    // The singletons' own life: made at start, ended at stop.
    "CADMCConfigMgr::instance", "CAlmKnowlgLog::instance", "CAlmKnowlgLog::destroy",
    "CNameGroupConfigMgr::instance", "CNameGroupConfigMgr::destroy", "CObjGroupConfigMgr::instance",
    "CObjGroupConfigMgr::destroy", "CAlarmRedefineMgr::instance", "CAlarmRedefineMgr::destroy",
    "QzFMAutoAckAlarm::instance", "QzFMAutoAckAlarm::destroy", "CNEAutoSynAttrMgr::instance",
    "CNEAutoSynAttrMgr::destroy", "QzFMAlarmShieldManager::instance",
    "QzFMAlarmShieldManager::destroy", "CNBAlmFilterMgr::instance", "CNBAlmFilterMgr::destroy",
    "CUserTemplateLog::instance", "CUserTemplateLog::destroy",
    // Loading at start, which the failed loads cover.
    "CAlarmRedefineMgr::init", "CUserTemplateLog::InitTemplate",
    // A getter of a held text, which allocates nothing beyond its copy.
    "QzFMAutoAckAlarm::getAutoAckStartTime",
    // Not swept yet: checks and decisions that answer no code, and operations of the raise and
    // synchronisation paths whose sweeps run them only from within other operations.
    "CAlarmRedefineMgr::getNEListFromMem", "CAlarmRedefineMgr::checkIsExist",
    "CAlarmRedefineMgr::checkRuleViable", "CAlarmRedefineMgr::handleExpChangeEvent",
    "QzFMAutoAckAlarm::allocateRuleId", "QzFMAutoAckAlarm::needRealTimeAck",
    "QzFMAutoAckAlarm::needDelayTimeAck", "QzFMAutoAckAlarm::autoAckAlarm",
    "QzFMAutoAckAlarm::hasAutoAckRule", "QzFMAutoAckAlarm::isSelectNEType",
    "QzFMAutoAckAlarm::IsRuleExist", "CNEAutoSynAttrMgr::needInteruptSyn",
    "CNEAutoSynAttrMgr::setNEAutoSynTime", "CNEAutoSynAttrMgr::setNESynAttr",
    "QzFMAlarmShieldManager::CheckFndAndAlmName4WexNB",
    "QzFMAlarmShieldManager::isExistAllNeFilterCond", "CAlmFiltRuleMgrBase::assertShieldAttrExist",
    "CAlmFiltRuleMgrBase::isAllNEFilterRule", "CAlmFiltRuleMgrBase::isSelectNEType",
    "CAlmFiltRuleMgrBase::isAllNeFilterRule", "CAlmFiltRuleMgrBase::getSomeShieldAttr"};

// The managers that the check looks at, with the header that declares each.
const std::map<std::string, std::string> kManagers{
    {"CADMCConfigMgr", "admc_config.h"},
    {"CAlmKnowlgLog", "alarm_knowledge.h"},
    {"CNameGroupConfigMgr", "name_groups.h"},
    {"CObjGroupConfigMgr", "object_groups.h"},
    {"CAlarmRedefineMgr", "redefine_rules.h"},
    {"QzFMAutoAckAlarm", "auto_acknowledge.h"},
    {"CNEAutoSynAttrMgr", "ne_synchronisation_attributes.h"},
    {"QzFMAlarmShieldManager", "shield_rule_manager.h"},
    {"CNBAlmFilterMgr", "northbound_filter_manager.h"},
    {"CAlmFiltRuleMgrBase", "filter_rule_engine.h"},
    {"CUserTemplateLog", "user_template_log.h"}};

// Builds the key that both tables use, such as "CAlmKnowlgLog::Query". Header names and symbol
// names both pass through here, so that the sets can be compared as plain text.
std::string qualified(const std::string& className, const std::string& name) {
  std::string operation = className;
  operation.append("::").append(name);
  return operation;
}

// The names of the functions that a class declares in its public sections, constructors aside.
std::set<std::string> publicNames(const std::string& className, const std::string& header) {
  // If the header can't be opened, the loop below reads nothing and the result is empty, which the
  // caller reports with the class and header names.
  std::ifstream in(std::string(ZOVORU_FM_HEADERS) + "/" + header);
  // The class line must start in the first column and carry the export macro. The word boundary
  // keeps a class whose name merely begins with className from matching.
  const std::regex opening("^class ZOVORU_FM_API " + className + "\\b");
  const std::regex access("^\\s*(public|protected|private):");
  // Takes the first identifier directly followed by a parenthesis, so "int32_t Query(Keys keys);"
  // gives Query. A declaration may run over several lines, but its name and parenthesis must share
  // one.
  const std::regex function("([A-Za-z_][A-Za-z0-9_]*)\\(");
  std::set<std::string> names;
  bool inside = false;
  // Members of a class are private until a label says otherwise.
  bool isPublic = false;
  for (std::string line; std::getline(in, line);) {
    std::smatch found;
    if (!inside) {
      inside = std::regex_search(line, opening);
      continue;
    }
    // Only a closing brace in the first column ends the class. The indented end of a nested type
    // does not.
    if (line.starts_with("};")) break;
    if (std::regex_search(line, found, access)) {
      isPublic = found[1] == "public";
      continue;
    }
    // Cuts a trailing comment, whose words could look like a call. Without one, find gives npos
    // and the whole line stays.
    const auto code = line.substr(0, line.find("//"));
    // The pattern does not take in a tilde, so a destructor yields the class name too and is left
    // out together with the constructors.
    if (isPublic && std::regex_search(code, found, function) && found[1] != className &&
        code.find("operator") == std::string::npos) {
      // Overloads fall together into one name, so one table entry covers them all.
      names.insert(found[1]);
    }
  }
  return names;
}

// The file of the loaded library of the managers.
std::string libraryFile() {
  // Stays empty if no loaded object matches, which the coverage test asserts against.
  std::string file;
  // Visits each object loaded into this process, so the path found belongs to the very library
  // that the tests run.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        // A substring search, since the name normally comes with a directory and may end in a
        // version suffix.
        if (name.find("libzovoru_fm.so") != std::string::npos)
          *static_cast<std::string*>(data) = name;
        // Zero continues the iteration; another value would stop it.
        return 0;
      },
      &file);
  return file;
}

// "Class::function" for each member function of the managers that the library defines and exports.
std::set<std::string> exportedMembers(const std::string& library) {
  std::set<std::string> members;
  // Lists the dynamic symbols that the library itself defines, leaving out those it imports. The
  // pointer closes the pipe on every way out.
  const std::unique_ptr<FILE, int (*)(FILE*)> symbols(
      popen(("nm -D --defined-only '" + library + "'").c_str(), "r"), pclose);
  // If nm can't be run by the shell, the pipe opens but delivers no symbols. Either way the set is
  // empty and the caller's assertion reports it.
  if (!symbols) return members;
  // Matches exactly one class level inside the namespace. The anchor drops entries such as "vtable
  // for ...", and the optional part allows for the ABI tag that GCC adds to functions returning
  // std::string.
  const std::regex member("^Zovoru::([A-Za-z0-9_]+)::([A-Za-z0-9_]+)(\\[abi:cxx11\\])?\\(");
  char line[4096];
  while (std::fgets(line, sizeof line, symbols.get()) != nullptr) {
    std::string mangled(line);
    // A line has the form "address type symbol", so the symbol follows the last space.
    mangled = mangled.substr(mangled.rfind(' ') + 1);
    // Removes the newline that fgets keeps, as the demangler would reject the name with it. The
    // cast is needed because isspace is undefined for negative values.
    while (!mangled.empty() && std::isspace(static_cast<unsigned char>(mangled.back()))) {
      mangled.pop_back();
    }
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    // Plain C symbols fail to demangle and leave a null pointer, so this must come before the
    // string is built.
    if (status != 0) continue;
    const std::string name(demangled.get());
    std::smatch found;
    if (std::regex_search(name, found, member) && kManagers.contains(found[1])) {
      members.insert(qualified(found[1], found[2]));
    }
  }
  return members;
}

// Compares in both directions: each public exported operation must stand in exactly one table, and
// each table entry must still be such an operation.
TEST(Coverage, EveryPublicOperationIsSweptOrExcluded) {
  const std::string library = libraryFile();
  ASSERT_FALSE(library.empty()) << "the library is not loaded";
  const std::set<std::string> exported = exportedMembers(library);
  // Without this, an empty symbol list would show up further down as every table entry being
  // outdated, which hides the cause.
  ASSERT_FALSE(exported.empty()) << "no symbols read from " << library;

  std::set<std::string> cases;
  // The names come from the same lists that feed the sweeps, so a case counts as existing only if
  // a sweep really receives it.
  for (const Read& read : reads()) cases.insert(read.name);
  for (const Change& change : allChanges()) cases.insert(change.name);

  std::set<std::string> operations;
  for (const auto& [className, header] : kManagers) {
    const std::set<std::string> names = publicNames(className, header);
    // Fails when a header has moved or its class line no longer fits the pattern, which would
    // otherwise drop the class from the check.
    EXPECT_FALSE(names.empty()) << className << " has no public functions in " << header;
    for (const std::string& name : names) {
      const std::string operation = qualified(className, name);
      // Keeps what is both public in the header and exported. This leaves out functions defined
      // only inline in a header as well as exported ones that are not public.
      if (exported.contains(operation)) operations.insert(operation);
    }
  }
  for (const std::string& operation : operations) {
    const auto swept = kSweptBy.find(operation);
    if (swept == kSweptBy.end()) {
      EXPECT_TRUE(kExcluded.contains(operation)) << operation << " is neither swept nor excluded";
    } else {
      // For example, CADMCConfigMgr::getADMCAttrs leads to ADMCRules, which reads() supplies. A
      // misspelt or removed case name fails here.
      EXPECT_TRUE(cases.contains(swept->second))
          << operation << " is swept by " << swept->second << ", which no sweep names";
      EXPECT_FALSE(kExcluded.contains(operation)) << operation << " is swept and excluded";
    }
  }
  // Catches entries left behind when an operation is renamed, removed or made private.
  for (const auto& [operation, named] : kSweptBy) {
    EXPECT_TRUE(operations.contains(operation)) << operation << " is no public operation now";
  }
  for (const std::string& operation : kExcluded) {
    EXPECT_TRUE(operations.contains(operation)) << operation << " is no public operation now";
  }
}

}  // namespace
}  // namespace Zovoru::test
