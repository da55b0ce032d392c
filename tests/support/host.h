// A host for tests: services that record what they get, and answers that a test sets up.
// The records are safe from any thread. Answers are set up before other threads start.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/platform.h"

namespace Zovoru::test {

// Fails the test when a service that may wait for the host's own threads (notices, mediation,
// timers, devices) is called on a thread that holds the turn to write or has a transaction open:
// a host thread that the service waits for may itself be waiting for that turn.
void expectOutsideDatabaseWork(const char* service);

template <class Item>
class Recording {
 public:
  void add(Item item) {
    const std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(item));
  }

  // What has been recorded since the last call.
  std::vector<Item> take() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_items, {});
  }

 private:
  std::mutex m_mutex;
  std::vector<Item> m_items;
};

struct RecordingEvents : EventSink {
  Recording<NameValueEvent> nameValues;
  Recording<std::pair<int32_t, std::list<AlmExp_t>>> alarmNames;
  Recording<std::pair<int32_t, AlmRecordList>> postProcessing;
  Recording<NotifyMessage> notifies;
  Recording<uint32_t> clientsGone;
  std::atomic<int32_t> answer = Result::Ok;

  int32_t onNameValueEvent(const NameValueEvent& event) override;
  int32_t onAlarmNameEvent(int32_t changeCode, const std::list<AlmExp_t>& names) override;
  int32_t onFaultPostProcess(int32_t messageCode, const AlmRecordPtrList& records) override;
  int32_t onNotifyMessage(const NotifyMessage& message) override;
  int32_t onClientGone(uint32_t sessionId) override;
};

struct RecordingMediation : Mediation {
  Recording<AlmRecordList> batches;

  int32_t onNewAlarms(const AlmRecordPtrList& alarms) override;
};

struct RecordingAudit : AuditSink {
  Recording<AuditRecord> records;

  int32_t write(const AuditRecord& record) override;
};

struct RecordingTimers : TimerService {
  Recording<TimerParam> parameters;
  Recording<std::string> restarts;  // Also those that it refuses.
  std::atomic<int32_t> restartAnswer = Result::Ok;
  std::function<void()> whenRestarted;  // Runs before the answer, as a host's timer thread does.

  int32_t setParameters(const std::string& taskName, const TimerParam& given) override;
  int32_t restart(const std::string& taskName) override;
};

// The users that every test knows. Only kRoot is a super user and an administrator.
inline const ClientOPInfo_t kRoot{100, "root", 1, {"token of root"}};
inline const ClientOPInfo_t kAlice{200, "alice", 2, {"token of alice"}};
inline const ClientOPInfo_t kBob{300, "bob", 3, {"token of bob"}};
inline const SecurityToken kServiceToken{"token of the service"};

struct TestRights : RightsService {
  std::map<int32_t, ObjectRights> objectRightsByUser{{kRoot.UserID, ObjectRights::All}};
  std::set<std::pair<int32_t, std::string>> grantedNEs;  // User id and NE.
  bool moAudit = false;
  std::set<std::pair<std::string, std::string>> grantedOperations;  // FDN and operation.

  std::optional<int32_t> userId(const std::string& name) const override;
  std::optional<std::string> userName(int32_t id) const override;
  bool isSuperUser(const SecurityToken& token) const override { return token == kRoot.Token; }
  bool isAdministrator(const std::string& name) const override { return name == kRoot.UserName; }
  std::optional<SecurityToken> serviceToken() const override { return kServiceToken; }
  ObjectRights objectRights(const ClientOPInfo_t& user) const override;
  bool mayHandleNE(const ClientOPInfo_t& user, const std::string& neFdn) const override;
  bool isMOAuditOn() const override { return moAudit; }
  bool mayOperateOn(const std::string& fdn, const std::string& operation,
                    const SecurityToken& token) const override;
};

// Calls an object "NE " followed by its FDN.
struct TestInventory : NEInventory {
  std::optional<StringList> nes;
  std::string oidPrefix;  // An OID is this followed by the FDN.
  std::set<std::string> unmappable;
  std::function<void(const std::string& name)> whenMapped;  // Called with each name to map.

  std::optional<StringList> allNEs() const override { return nes; }
  std::optional<std::string> oidOf(const std::string& fdn) const override;
  std::optional<std::string> fdnOf(const std::string& oid) const override;
  std::string displayName(const std::string& object) const override { return "NE " + object; }
};

// Stands still until a test moves it. A sleep moves it and returns at once.
struct TestClock : Clock {
  static constexpr int32_t kStart = 1700000000;  // 2023-11-14 22:13:20 UTC.

  std::atomic<int64_t> milliseconds = int64_t{kStart} * 1000;
  ZoneOffset zone;
  Recording<std::chrono::milliseconds> sleeps;

  void advance(std::chrono::milliseconds duration) { milliseconds += duration.count(); }

  std::chrono::milliseconds now() const override { return std::chrono::milliseconds(milliseconds); }
  ZoneOffset zoneAt(int32_t /*utcSeconds*/) const override { return zone; }
  void sleep(std::chrono::milliseconds duration) override;
};

class TestHost {
 public:
  RecordingEvents events;
  RecordingMediation mediation;
  RecordingAudit audit;
  RecordingTimers timers;
  TestRights rights;
  TestInventory inventory;
  ExtensionRegistry extensions;
  TestClock clock;
  Recording<std::string> traces;  // Warnings and errors, unless the test lowers the level.

  // They point into this object.
  HostServices services();
};

}  // namespace Zovoru::test
