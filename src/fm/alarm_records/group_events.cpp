#include "fm/group_events.h"

namespace Zovoru {
namespace {

struct Attribute {
  int32_t offset;
  const char* name;
};

constexpr Attribute kOperateType{0, "OperateType"};
constexpr Attribute kGroupIDSeq{1, "GroupIDSeq"};
constexpr Attribute kSynchNo{2, "SynchNo"};
constexpr int32_t kAttributeCount = 3;

CORBA::Any toAny(CORBA::Long number) {
  CORBA::Any value;
  value <<= number;
  return value;
}

int32_t toNumber(const CORBA::Any& value, const Attribute& attribute) {
  CORBA::Long number = 0;
  const bool isNumber = value >>= number;
  if (!isNumber) throw Rodora::EventAttributeTypeMismatch(attribute.name, "CORBA::Long");
  return number;
}

}  // namespace

GroupConfigEvent::GroupConfigEvent() { setAttributeNum(m_firstAttribute + kAttributeCount); }

void GroupConfigEvent::setOperateType(int32_t change) {
  setAttribute(m_firstAttribute + kOperateType.offset, kOperateType.name, toAny(change));
}

void GroupConfigEvent::setGroupIDSeq(const CORBA::Any& ids) {
  setAttribute(m_firstAttribute + kGroupIDSeq.offset, kGroupIDSeq.name, ids);
}

void GroupConfigEvent::setSynchNo(int32_t number) {
  setAttribute(m_firstAttribute + kSynchNo.offset, kSynchNo.name, toAny(number));
}

int32_t GroupConfigEvent::getOperateType() const {
  return toNumber(attributeValue(m_firstAttribute + kOperateType.offset), kOperateType);
}

CORBA::Any GroupConfigEvent::getGroupIDSeq() const {
  return attributeValue(m_firstAttribute + kGroupIDSeq.offset);
}

int32_t GroupConfigEvent::getSynchNo() const {
  return toNumber(attributeValue(m_firstAttribute + kSynchNo.offset), kSynchNo);
}

}  // namespace Zovoru
