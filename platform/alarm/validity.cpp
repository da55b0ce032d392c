/*
 * Checks FDNs as text, and dates and times as decimal numbers whose digit pairs are split off by
 * division and remainder.
 */
#include "platform/alarm/validity.h"

#include <algorithm>
#include <chrono>

#include "platform/alarm/fdn.h"
#include "platform/base/text.h"

namespace Zovoru {

bool CAlmValidCheck::isFDNValid(std::string_view fdn) {
  if (fdn == kAllObjectsFdn) return true;
  // The byte is unsigned because a signed one would make the bytes of non-ASCII UTF-8 negative,
  // and so control characters.
  const auto isControl = [](unsigned char byte) { return byte < ' ' || byte == 0x7F; };
  return fdn.starts_with('.') && !fdn.ends_with('.') && fdn.find("..") == std::string_view::npos &&
         isValidUtf8(fdn) && std::ranges::none_of(fdn, isControl);
}

bool CAlmValidCheck::namesOneObject(std::string_view fdn) {
  return fdn != kAllObjectsFdn && isFDNValid(fdn);
}

bool CAlmValidCheck::isFdnParent(std::string_view parent, std::string_view fdn, bool includeSelf) {
  if (parent.empty() || !fdn.starts_with(parent)) return false;
  const std::string_view rest = fdn.substr(parent.size());
  if (rest.empty()) return includeSelf;
  // A parent ending in a dot, such as ".", already stands at a name's boundary. Otherwise the rest
  // must be a dot and more: ".1.2" leaves "3" of ".1.23", which fails.
  return parent.ends_with('.') || (rest.size() > 1 && rest.starts_with('.'));
}

bool CAlmValidCheck::isDateValid(int32_t date) {
  if (date == kNoDate) return true;
  const int32_t year = date / 10000;
  return year >= 1970 && year <= 9999 &&
         (std::chrono::year(year) / (date / 100 % 100) / (date % 100)).ok();
}

bool CAlmValidCheck::isTimeValid(int32_t time) {
  // The sign needs its own test, since -1 would pass the three others.
  return time >= 0 && time / 10000 < 24 && time / 100 % 100 < 60 && time % 100 < 60;
}

}  // namespace Zovoru
