// The network elements that the host manages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/export.h"
#include "platform/base/text.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API NEInventory {
 public:
  virtual ~NEInventory() = default;

  // The FDNs of all NEs but the management system itself. Nothing when they cannot be had, as by
  // default: an empty list would cost every NE its alarms.
  virtual std::optional<StringList> allNEs() const { return {}; }

  // True only when the NE is known to exist no longer. The default searches allNEs().
  virtual bool isGone(const std::string& fdn) const;

  // An NE's object id and its FDN, one from the other. By default they are the same.
  virtual std::optional<std::string> oidOf(const std::string& fdn) const { return fdn; }
  virtual std::optional<std::string> fdnOf(const std::string& oid) const { return oid; }

  virtual bool isFromTrapProbe(const std::string& /*fdn*/) const { return false; }

  // What operators call an object or a link, given by its FDN or its OID.
  virtual std::string displayName(const std::string& object) const { return object; }
  virtual std::optional<std::string> neTypeName(int32_t /*neType*/) const { return {}; }
  virtual std::optional<std::string> linkTypeName(int32_t /*linkType*/) const { return {}; }
};

// The operations below ask the inventory about names in their stored form (see toStoredName) and
// give names in that form: they hand the inventory its own names and make stored forms of those
// that it gives. A name that is no stored form is taken as the inventory's.

// Maps FDNs and OIDs both ways. After a failure the output is as it was.
class ZOVORU_PLATFORM_API ProductCustomizeModuleManager {
 public:
  static const ProductCustomizeModuleManager* instance();

  [[nodiscard]] int32_t oid2Fdn(const std::string& oid, std::string& fdn) const;
  [[nodiscard]] int32_t fdn2Oid(const std::string& fdn, std::string& oid) const;
  [[nodiscard]] int32_t fdn2Oid(const StringList& fdns, StringList& oids) const;
};

class ZOVORU_PLATFORM_API QzUxIrpPluginplat {
 public:
  static constexpr std::string_view kWithManagementSystem{};
  static constexpr std::string_view kManagedNEsOnly = "false";

  // Replaces the list by the FDNs of all NEs. Fail when the host cannot tell them.
  [[nodiscard]] static int32_t getAllNEObject(std::string_view selection, StringList& fdns);
};

inline constexpr int32_t kNEInNoZone = 10113;

// kNEInNoZone for an NE that is known to be gone. Ok for any other, also when the host cannot tell,
// and always for the management system.
[[nodiscard]] ZOVORU_PLATFORM_API int32_t GetZoneInfoByNe(const std::string& fdn);

class ZOVORU_PLATFORM_API CNEType {
 public:
  static bool isFromTrapProbe(const std::string& fdn);
};

}  // namespace Zovoru
