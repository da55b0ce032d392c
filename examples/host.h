// What the example host supplies to the library: a simulated network, two operators, and the order
// in which a host starts, stops and deletes an NE.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/platform.h"

namespace demo {

using namespace Zovoru;

// These two throw, which ends the example with a message and a status other than 0.
void require(int32_t result, const std::string& step);
void expect(bool holds, const std::string& claim);

inline constexpr int32_t kRouter = 7;
inline constexpr AlarmInfo_t kLinkDown{kRouter, 101};
inline constexpr AlarmInfo_t kFanFailure{kRouter, 102};
inline constexpr AlarmInfo_t kDoorOpen{kRouter, 103};

inline constexpr const char* kHarbour = ".9001";
inline constexpr const char* kAirport = ".9002";
inline constexpr const char* kStation = ".9003";

inline const ClientOPInfo_t kAda{.SessionID = 1, .UserName = "ada", .UserID = 1};
inline const ClientOPInfo_t kBen{.SessionID = 2, .UserName = "ben", .UserID = 2};

// Three routers. To the library they are both the inventory and the device extension.
class Network : public NEInventory, public DEVBusinessExtension {
 public:
  Network();

  void repair(const std::string& fdn, AlarmInfo_t kind);
  void dismantle(const std::string& fdn);

  std::optional<StringList> allNEs() const override;
  std::string displayName(const std::string& object) const override;
  int32_t getNeActiveAlarm(const ITOpInfo& caller, const std::string& fdn, AlmRecordPtrList& alarms,
                           int32_t mode) override;

 private:
  struct Router {
    std::string name{};
    std::vector<AlmRecord_t> alarms{};
  };

  void raise(const std::string& fdn, AlarmInfo_t kind, int8_t level, const std::string& part);

  mutable std::mutex m_mutex;               // The library may call from any thread.
  std::map<std::string, Router> m_routers;  // By FDN. Guarded by m_mutex.
};

// Prints what the library tells the alarm pre-processor.
class NoticePrinter : public EventSink {
 public:
  int32_t onNameValueEvent(const NameValueEvent& event) override;
};

// The alarm service runs for as long as this object lives.
class Service {
 public:
  explicit Service(const std::shared_ptr<Network>& network,
                   std::shared_ptr<EventSink> events = nullptr);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
};

// Takes the NE out of every manager that can name one, and deletes its alarms.
void forgetNE(const std::string& fdn);

}  // namespace demo
