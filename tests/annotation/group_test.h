// A fixture whose host receives the group events as a real receiver does.
#pragma once

#include "fm/group_events.h"
#include "platform/tables/groups.h"
#include "tests/support/fixtures.h"

namespace Zovoru::test {

struct Announcement {
  int32_t change = 0;
  GroupIds ids{};
  int32_t synchNo = 0;

  bool operator==(const Announcement&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Announcement& event) {
  return out << "#" << event.synchNo << ": change " << event.change << " of "
             << testing::PrintToString(event.ids);
}

struct RecordingChannel : EventSink {
  Recording<Rodora::EventBase> events;
  bool broken = false;

  int32_t onChannelEvent(const Rodora::EventBase& event) override {
    if (broken) throw std::runtime_error("the channel is down");
    events.add(event);
    return Result::Ok;
  }
};

template <class Event>
class GroupTest : public DatabaseTest {
 protected:
  explicit GroupTest(std::string eventType) : m_eventType(std::move(eventType)) {}

  void SetUp() override {
    DatabaseTest::SetUp();
    listen();
  }

  void restart() {
    DatabaseTest::restart();
    listen();
  }

  std::vector<Announcement> announced() {
    std::vector<Announcement> all;
    for (const Rodora::EventBase& received : channel->events.take()) {
      EXPECT_EQ(received.eventBody()->SourceClass, "Tarn_EVENT");
      EXPECT_EQ(received.eventBody()->EventType, m_eventType);
      const Event event(received);
      all.push_back({event.getOperateType(), idsIn(event.getGroupIDSeq()), event.getSynchNo()});
    }
    return all;
  }

  const std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();

 private:
  void listen() {
    HostServices services = host.services();
    services.events = channel;
    installHostServices(services);
  }

  static GroupIds idsIn(const CORBA::Any& value) {
    const LGSeq* ids = nullptr;
    if (!(value >>= ids)) return {};
    return {ids->get_buffer(), ids->get_buffer() + ids->length()};
  }

  std::string m_eventType;
};

}  // namespace Zovoru::test
