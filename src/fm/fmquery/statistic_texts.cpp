/*
 * Turns a finished record into texts, and supplies the spelling functions that the item table
 * points to. CreateStringRlt finds each item's table entry by its id, spells the listed values as
 * numbers or names, and copies the cells unchanged. The FDN spellings share one step: storedFdn
 * looks up the id, and the others translate its result.
 */
#include "src/fm/fmquery/statistic_texts.h"

#include <fmt/printf.h>

#include <array>

#include "platform/base/calculate_time.h"
#include "platform/base/text.h"
#include "platform/host/inventory.h"
#include "platform/tables/alarm_names.h"
#include "platform/tables/fdn_ids.h"
#include "src/fm/fmquery/statistic_items.h"

namespace Zovoru::Statistics {
namespace {

// Limits only the bracketed suffix of an alarm name, not the name in front of it.
constexpr size_t kMaxKindSuffixBytes = 63;

// Never cuts a character in two.
std::string shortened(std::string text, size_t bytes) {
  if (text.size() <= bytes) return text;
  // In UTF-8, continuation bytes have the bits 10 on top. If the first byte to be dropped is one,
  // the cut moves back to the start of that character: "aé" has three bytes, and cut to two it
  // becomes "a".
  const auto continuesCharacter = [](char byte) { return (byte & 0xC0) == 0x80; };
  while (bytes > 0 && continuesCharacter(text[bytes])) --bytes;
  text.resize(bytes);
  return text;
}

}  // namespace

int32_t CreateStringRlt(const StatItemIds& itemIds, const StatItemRec_t& record, StatRlt_t& texts,
                        int32_t textForm) {
  const CCalculateTime timer("CAlmStatistic::CreateStringRlt");
  // The refresh comes before anything is appended, so its failure leaves the texts untouched.
  if (const int32_t result = CFdnManager::instance()->refresh(); result != Result::Ok) {
    return result;
  }

  // The list is chosen by the item's place in the statistic, not by its id, so there may be at
  // most four ids.
  const std::array lists{&texts.item1s, &texts.item2s, &texts.item3s, &texts.item4s};
  size_t position = 0;
  for (const int8_t id : itemIds) {
    StringList& list = *lists[position++];
    const auto render = [&](const auto& values) {
      const auto& spell = textForm == StatTextForm::Numbers ? values.asNumber : values.asName;
      for (const auto value : record.*values.listed) list.push_back(spell(value));
    };
    std::visit(render, itemWithId(id).values);
  }
  texts.data.insert(texts.data.end(), record.lstData.begin(), record.lstData.end());
  return Result::Ok;
}

// A code without a name still gets a text: 7 may become "Unknown NEType 7".
std::string MappedName::operator()(int32_t code) const {
  std::string name;
  if ((CRecStringMap::Instance()->*map)(code, name) == Result::Ok) return name;
  return fmt::sprintf(unknown, code);
}

std::string storedFdn(int32_t id) { return CFdnManager::instance()->GetStrFdn(id); }

// A source may have named the object by its OID.
std::string objectFdn(int32_t id) {
  const std::string stored = storedFdn(id);
  std::string fdn;
  const int32_t result = ProductCustomizeModuleManager::instance()->oid2Fdn(stored, fdn);
  return result == Result::Ok ? fdn : stored;
}

std::string objectName(int32_t id) {
  return CRecStringMap::Instance()->getnefdnOIDName(storedFdn(id));
}

// An id without an FDN gives an empty text, and the name map is not asked.
std::string linkName(int32_t id) {
  const std::string fdn = storedFdn(id);
  return fdn.empty() ? "" : CRecStringMap::Instance()->getlinkfdnOIDName(fdn);
}

std::string kindNumbers(AlarmInfo_t kind) {
  return fmt::sprintf("%d:%d", kind.NEType, kind.AlarmID);
}

// The suffix tells apart kinds that share a name, as in "Link down[Router, 12]". Shortening takes
// from its end, so a long type name can cost the number and the bracket.
std::string kindName(AlarmInfo_t kind) {
  std::string name;
  if (CAlarmExpOperator::instance()->getAlarmName(kind, name) != Result::Ok) {
    return fmt::sprintf("Unknown AlarmName N%dA%d", kind.NEType, kind.AlarmID);
  }
  const std::string neType = MappedName{&CRecStringMap::NEType, "Unknown NEType:%d"}(kind.NEType);
  return name + shortened(fmt::sprintf("[%s, %d]", neType, kind.AlarmID), kMaxKindSuffixBytes);
}

}  // namespace Zovoru::Statistics
