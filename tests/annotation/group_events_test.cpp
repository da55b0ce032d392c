#include "fm/group_events.h"

#include "tests/support/fixtures.h"

namespace Zovoru::test {
namespace {

using Rodora::EventAttribute;
using Rodora::EventAttributeTypeMismatch;
using testing::Field;

TEST(GroupEvents, ShareTheBodyOfTheEventThatTheyWrap) {
  CNameGroupConfigEvent sent;
  EXPECT_EQ(sent.attributeNum(), 3);
  const Rodora::EventBase& received = sent;
  const CNameGroupConfigEvent wrapped(&received);
  CObjGroupConfigEvent assigned;
  assigned = received;

  sent.setOperateType(GroupChange::BatchDelete);
  assigned.setGroupIDSeq({});
  assigned.setSynchNo(7);
  EXPECT_EQ(wrapped.getOperateType(), GroupChange::BatchDelete);
  EXPECT_EQ(wrapped.getSynchNo(), 7);
  EXPECT_THAT(received.eventBody()->Attributes,
              ElementsAre(Field(&EventAttribute::Name, "OperateType"),
                          Field(&EventAttribute::Name, "GroupIDSeq"),
                          Field(&EventAttribute::Name, "SynchNo")));
}

TEST(GroupEvents, RefuseToReadANumberThatIsMissingOrOfAnotherType) {
  CORBA::Any fraction;
  fraction <<= 1.5;
  Rodora::EventBase foreign;
  foreign.setAttribute(0, "OperateType", fraction);
  foreign.setAttribute(1, "GroupIDSeq", fraction);
  const CObjGroupConfigEvent event(foreign);

  const auto mismatchOf = [](const char* name) {
    return testing::Throws<EventAttributeTypeMismatch>(
        testing::AllOf(testing::Property(&EventAttributeTypeMismatch::attributeName, name),
                       testing::Property(&EventAttributeTypeMismatch::typeName, "CORBA::Long")));
  };
  EXPECT_THAT([&] { event.getOperateType(); }, mismatchOf("OperateType"));
  EXPECT_THAT([&] { event.getSynchNo(); }, mismatchOf("SynchNo"));
  const CORBA::Any ids = event.getGroupIDSeq();
  CORBA::Double held = 0;
  ASSERT_TRUE(ids >>= held);
  EXPECT_EQ(held, 1.5);
}

}  // namespace
}  // namespace Zovoru::test
