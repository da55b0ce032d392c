/*
 * Simulates three routers and runs the alarm library around them. Network holds the routers'
 * alarms and answers the library's calls under a mutex, while Service ties the platform's start
 * and stop to the life of an object. Nothing in Network tells the library of a change: a repair
 * shows at the next synchronisation, and a dismantled router must also be passed to forgetNE to
 * remove what the library has stored about it.
 */
#include "host.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <iostream>
#include <stdexcept>

#include "fm/auto_acknowledge.h"
#include "fm/ne_synchronisation_attributes.h"
#include "fm/northbound_filter_manager.h"
#include "fm/object_groups.h"
#include "fm/query_process.h"
#include "fm/redefine_rules.h"
#include "fm/shield_rule_manager.h"
#include "platform/store/current_alarms.h"
#include "platform/tables/fdn_ids.h"

namespace demo {
namespace {

constexpr int8_t kCritical = 1;
constexpr int8_t kMajor = 2;
constexpr int8_t kMinor = 3;

// Knows the two operators, and lets them handle the alarms of every NE.
class Staff : public RightsService {
 public:
  std::optional<int32_t> userId(const std::string& name) const override {
    for (const ClientOPInfo_t& user : {kAda, kBen}) {
      if (user.UserName == name) return user.UserID;
    }
    return std::nullopt;
  }

  std::optional<std::string> userName(int32_t id) const override {
    for (const ClientOPInfo_t& user : {kAda, kBen}) {
      if (user.UserID == id) return user.UserName;
    }
    return std::nullopt;
  }

  // A user that userName does not know gets no rights at all.
  ObjectRights objectRights(const ClientOPInfo_t& user) const override {
    return userName(user.UserID) ? ObjectRights::All : ObjectRights::None;
  }
};

Settings chooseSettings() {
  Settings settings;
  // A database already chosen by the settings wins; the local file is the fallback.
  if (settings.database.empty()) settings.database = "zovoru-demo.db";
  return settings;
}

HostServices assembleServices(const std::shared_ptr<Network>& network,
                              std::shared_ptr<EventSink> events) {
  const auto extensions = std::make_shared<ExtensionRegistry>();
  // The same object serves as device extension and as inventory, so a dismantled router disappears
  // from both at once.
  extensions->add(kProductExtension, network);
  const auto logFile = std::make_shared<spdlog::sinks::basic_file_sink_mt>("zovoru-demo.log");
  return {.events = std::move(events),
          .rights = std::make_shared<Staff>(),
          .inventory = network,
          .extensions = extensions,
          .traceLogger = std::make_shared<spdlog::logger>("fm", logFile)};
}

}  // namespace

void require(int32_t result, const std::string& step) {
  if (result != Result::Ok) throw std::runtime_error(step + " gave " + std::to_string(result));
}

void expect(bool holds, const std::string& claim) {
  if (!holds) throw std::runtime_error("it is not so that " + claim);
}

// Nine alarms: three, four and two. The scenes expect fixed counts, 7 after the shield rule and 5
// at the end, so a change here has to be matched there. No lock is taken, as no other thread can
// know the object yet.
Network::Network()
    : m_routers{{kHarbour, {"Harbour"}}, {kAirport, {"Airport"}}, {kStation, {"Station"}}} {
  raise(kHarbour, kLinkDown, kCritical, "port 1");
  raise(kHarbour, kFanFailure, kMajor, "fan 2");
  raise(kHarbour, kDoorOpen, kMinor, "cabinet");
  raise(kAirport, kLinkDown, kCritical, "port 3");
  raise(kAirport, kLinkDown, kCritical, "port 4");
  raise(kAirport, kFanFailure, kMajor, "fan 1");
  raise(kAirport, kDoorOpen, kMinor, "cabinet");
  raise(kStation, kLinkDown, kCritical, "port 2");
  raise(kStation, kDoorOpen, kMinor, "cabinet");
}

// Does not lock m_mutex, which is fine for the constructor, its one caller; a call from elsewhere
// would have to hold the lock.
void Network::raise(const std::string& fdn, AlarmInfo_t kind, int8_t level,
                    const std::string& part) {
  std::vector<AlmRecord_t>& alarms = m_routers.at(fdn).alarms;
  // AgentCsn counts from 1 within a router, so Harbour's alarms get 1, 2 and 3. The numbers stay
  // distinct because all alarms are raised before any is erased.
  alarms.push_back({.NE = {fdn},
                    .NEType = kRouter,
                    .MoName = part,
                    .AlarmInfo = kind,
                    .Level = level,
                    .OccurUtc = currentTime(),
                    .AgentCsn = static_cast<int32_t>(alarms.size()) + 1});
}

// Removes all alarms of this kind on the router: kLinkDown at Airport would take both ports. An
// unknown FDN makes at() throw.
void Network::repair(const std::string& fdn, AlarmInfo_t kind) {
  const std::lock_guard guard(m_mutex);
  std::erase_if(m_routers.at(fdn).alarms,
                [&](const AlmRecord_t& alarm) { return alarm.AlarmInfo == kind; });
}

void Network::dismantle(const std::string& fdn) {
  const std::lock_guard guard(m_mutex);
  m_routers.erase(fdn);
}

// The result always holds a list, even an empty one once all routers are gone.
std::optional<StringList> Network::allNEs() const {
  const std::lock_guard guard(m_mutex);
  StringList fdns;
  for (const auto& [fdn, router] : m_routers) fdns.push_back(fdn);
  return fdns;
}

std::string Network::displayName(const std::string& object) const {
  // One lock spans the test and the lookup, so the router cannot be erased between them.
  const std::lock_guard guard(m_mutex);
  return m_routers.contains(object) ? m_routers.at(object).name : object;
}

int32_t Network::getNeActiveAlarm(const ITOpInfo& /*caller*/, const std::string& fdn,
                                  AlmRecordPtrList& alarms, int32_t /*mode*/) {
  const std::lock_guard guard(m_mutex);
  // A dismantled router is told apart from one without alarms, which answers Done and adds nothing
  // to the list.
  if (!m_routers.contains(fdn)) return DeviceAnswer::NotServed;
  for (const AlmRecord_t& alarm : m_routers.at(fdn).alarms) alarms.push_back(makeRecordPtr(alarm));
  return DeviceAnswer::Done;
}

int32_t NoticePrinter::onNameValueEvent(const NameValueEvent& event) {
  for (const auto& [name, value] : event.Values) {
    std::cout << "    notice " << event.Kind << ": " << name << ' ' << value << '\n';
  }
  return Result::Ok;
}

Service::Service(const std::shared_ptr<Network>& network, std::shared_ptr<EventSink> events) {
  try {
    // The platform comes first, because the steps after it work on the database that it opens.
    require(startPlatform(chooseSettings(), assembleServices(network, std::move(events))),
            "opening the database");
    require(AlmQueryProcess::instance()->initialize(), "starting the query service");
    require(CAlarmRedefineMgr::instance()->init(), "starting redefinition");
    require(CAlarmExpOperator::instance()->storeBaseNames(
                {{kLinkDown, "Link down"}, {kFanFailure, "Fan failure"}, {kDoorOpen, "Door open"}}),
            "storing the alarm names");
  } catch (...) {
    // A constructor that throws gets no destructor call, so the platform has to be stopped here
    // before the error goes on.
    stopPlatform();
    throw;
  }
}

Service::~Service() { stopPlatform(); }

// Needs a running Service. The example also calls this at its start, when the database may be new,
// so each step must return Ok even if nothing names the NE. The first failure throws and leaves
// the remaining steps undone.
void forgetNE(const std::string& fdn) {
  int32_t found = 0;
  int32_t processed = 0;
  require(QzFMAlarmShieldManager::instance()->delMO(fdn, found, processed), "shield delMO");
  require(CNBAlmFilterMgr::instance()->delMO(fdn, found, processed), "northbound delMO");
  require(CAlarmRedefineMgr::instance()->delMO(fdn), "redefinition delMO");
  require(QzFMAutoAckAlarm::instance()->delMO(fdn), "auto-acknowledge delMO");
  require(CNEAutoSynAttrMgr::instance()->delMO(fdn), "synchronisation delMO");

  int32_t fdnId = 0;
  // Object groups refer to an NE by its numeric id, not its FDN, so the id has to be looked up
  // first.
  require(CFdnManager::instance()->GetFdnId(fdn, fdnId), "finding the NE's id");
  require(CObjGroupConfigMgr::instance()->delMO({fdnId}), "object group delMO");

  // Not looked at afterwards: an NE that had no alarms is no failure.
  bool deletedAny = false;
  require(CurAlmMgr::instance()->delNEAlarms(fdn, deletedAny), "deleting the NE's alarms");
}

}  // namespace demo
