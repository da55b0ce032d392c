#include "platform/alarm/validity.h"

namespace Zovoru {

bool CAlmValidCheck::isFdnParent(std::string_view parent, std::string_view fdn, bool includeSelf) {
  if (parent.empty() || !fdn.starts_with(parent)) return false;
  const std::string_view rest = fdn.substr(parent.size());
  if (rest.empty()) return includeSelf;
  return parent.ends_with('.') || (rest.size() > 1 && rest.starts_with('.'));
}

}  // namespace Zovoru
