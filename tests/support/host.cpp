/*
 * Implements the services that a test host gives the platform. Some record what they receive and
 * return an answer that the test has set, others look their answers up in tables, and the clock
 * moves only when told to. Services that could wait for a host thread first check that the caller
 * is outside database work. TestHost::services() lends all of them without giving up ownership, so
 * the TestHost must outlive their use.
 */
#include "tests/support/host.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include "platform/sql/internal/write_queue.h"
#include "tests/support/allocations.h"

namespace Zovoru::test {
namespace {

class RecordingTraceSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit RecordingTraceSink(Recording<std::string>& traces) : m_traces(traces) {}

 private:
  void sink_it_(const spdlog::details::log_msg& message) override {
    const SparedAllocations spared;
    // The payload is only a view into the message, so the text is copied. base_sink holds its
    // mutex around this call.
    m_traces.add({message.payload.begin(), message.payload.end()});
  }
  void flush_() override {}

  Recording<std::string>& m_traces;
};

// Copies the records rather than the pointers, so that later changes to a shared record do not
// alter what was recorded.
AlmRecordList copiesOf(const AlmRecordPtrList& records) {
  AlmRecordList copies;
  for (const AlmRecordPtr& record : records) copies.push_back(*record);
  return copies;
}

// Builds a shared_ptr that shares an empty owner: it points to the service but never deletes it.
template <class Service>
std::shared_ptr<Service> borrowed(Service& service) {
  return {std::shared_ptr<void>(), &service};
}

}  // namespace

void expectOutsideDatabaseWork(const char* service) {
  if (!isInDatabaseWork()) return;
  const SparedAllocations spared;
  // A non-fatal failure: the test is marked as failed and the service call goes on.
  ADD_FAILURE() << service << " is called inside a transaction or with the turn to write";
}

int32_t RecordingEvents::onNameValueEvent(const NameValueEvent& event) {
  expectOutsideDatabaseWork("EventSink::onNameValueEvent");
  const SparedAllocations spared;
  nameValues.add(event);
  // The event is recorded even when the answer is a failure.
  return answer;
}

int32_t RecordingEvents::onAlarmNameEvent(int32_t changeCode, const std::list<AlmExp_t>& names) {
  expectOutsideDatabaseWork("EventSink::onAlarmNameEvent");
  const SparedAllocations spared;
  alarmNames.add({changeCode, names});
  return answer;
}

int32_t RecordingEvents::onFaultPostProcess(int32_t messageCode, const AlmRecordPtrList& records) {
  expectOutsideDatabaseWork("EventSink::onFaultPostProcess");
  const SparedAllocations spared;
  postProcessing.add({messageCode, copiesOf(records)});
  return answer;
}

int32_t RecordingEvents::onNotifyMessage(const NotifyMessage& message) {
  expectOutsideDatabaseWork("EventSink::onNotifyMessage");
  const SparedAllocations spared;
  notifies.add(message);
  return answer;
}

int32_t RecordingEvents::onClientGone(uint32_t sessionId) {
  expectOutsideDatabaseWork("EventSink::onClientGone");
  clientsGone.add(sessionId);
  return answer;
}

int32_t RecordingMediation::onNewAlarms(const AlmRecordPtrList& alarms) {
  expectOutsideDatabaseWork("Mediation::onNewAlarms");
  const SparedAllocations spared;
  batches.add(copiesOf(alarms));
  return Result::Ok;
}

// Does not check for database work, unlike the notices and mediation above, so it may be called
// within a transaction.
int32_t RecordingAudit::write(const AuditRecord& record) {
  const SparedAllocations spared;
  records.add(record);
  return Result::Ok;
}

int32_t RecordingTimers::setParameters(const std::string& /*taskName*/, const TimerParam& given) {
  expectOutsideDatabaseWork("TimerService::setParameters");
  parameters.add(given);
  return Result::Ok;
}

int32_t RecordingTimers::restart(const std::string& taskName) {
  expectOutsideDatabaseWork("TimerService::restart");
  restarts.add(taskName);
  // The restart is already recorded here, so the hook can take it from `restarts`.
  if (whenRestarted) whenRestarted();
  return restartAnswer;
}

std::optional<int32_t> TestRights::userId(const std::string& name) const {
  for (const auto& user : {kRoot, kAlice, kBob}) {
    if (user.UserName == name) return user.UserID;
  }
  return std::nullopt;
}

std::optional<std::string> TestRights::userName(int32_t id) const {
  for (const auto& user : {kRoot, kAlice, kBob}) {
    if (user.UserID == id) return user.UserName;
  }
  return std::nullopt;
}

ObjectRights TestRights::objectRights(const ClientOPInfo_t& user) const {
  const auto found = objectRightsByUser.find(user.UserID);
  // A user without an entry has no rights; at first only kRoot has one.
  return found == objectRightsByUser.end() ? ObjectRights::None : found->second;
}

bool TestRights::mayHandleNE(const ClientOPInfo_t& user, const std::string& neFdn) const {
  // Needs the exact pair of user and NE. There is no exception for kRoot, who must be granted an
  // NE as well.
  return grantedNEs.contains({user.UserID, neFdn});
}

bool TestRights::mayOperateOn(const std::string& fdn, const std::string& operation,
                              const SecurityToken& /*token*/) const {
  return grantedOperations.contains({fdn, operation});
}

std::optional<std::string> TestInventory::oidOf(const std::string& fdn) const {
  // Runs before the lookup, so the hook can still change the result or hold up the caller.
  if (whenMapped) whenMapped(fdn);
  if (unmappable.contains(fdn)) return std::nullopt;
  return oidPrefix + fdn;
}

std::optional<std::string> TestInventory::fdnOf(const std::string& oid) const {
  if (whenMapped) whenMapped(oid);
  // `unmappable` is searched for the name as given, an FDN in oidOf and an OID here, so blocking
  // both directions takes both names. With the prefix "oid:", "oid:A" gives "A" and "A" gives
  // nothing.
  if (unmappable.contains(oid) || !oid.starts_with(oidPrefix)) return std::nullopt;
  return oid.substr(oidPrefix.size());
}

void TestClock::sleep(std::chrono::milliseconds duration) {
  sleeps.add(duration);
  // Moves the time instead of waiting: a sleep of 250 ms at 1700000000000 leaves the clock at
  // 1700000000250.
  advance(duration);
}

HostServices TestHost::services() {
  // The logger is owned by the result, but its sink refers to `traces` in this object.
  auto logger =
      std::make_shared<spdlog::logger>("test", std::make_shared<RecordingTraceSink>(traces));
  logger->set_level(spdlog::level::debug);
  return {.events = borrowed(events),
          .mediation = borrowed(mediation),
          .audit = borrowed(audit),
          .rights = borrowed(rights),
          .inventory = borrowed(inventory),
          .extensions = borrowed(extensions),
          .timers = borrowed(timers),
          .clock = borrowed(clock),
          .traceLogger = logger};
}

}  // namespace Zovoru::test
