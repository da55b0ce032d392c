// The texts that operators read, by key.
#pragma once

#include <optional>
#include <string>

#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API Catalogue {
 public:
  virtual ~Catalogue() = default;

  // A message has a path as its key and names an item; a resource text has the empty item.
  // The default knows every text that the library asks for, in English.
  virtual std::optional<std::string> find(const std::string& key, const std::string& item) const;
};

class ZOVORU_PLATFORM_API ZeltMsg {
 public:
  static const ZeltMsg* instance();

  // The key itself when the catalogue has no such text.
  std::string getMsg(const std::string& key, const std::string& item) const;
};

// The empty text when the catalogue has no such resource.
ZOVORU_PLATFORM_API std::string ZeltGetResString(const std::string& key);

}  // namespace Zovoru
