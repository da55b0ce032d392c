// Small SQL helpers that hold no state. Table and column names are written into the statement, so
// they must not come from a client.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/export.h"
#include "platform/sql/command.h"

namespace Zovoru {

enum class FdnMatch : uint8_t { Inside = 0, Outside = 3 };

class ZOVORU_PLATFORM_API CFMDBTools {
 public:
  static void showDBErrMsg(const SAException& error, std::string_view operation);

  // Whether the text is a name of letters, digits and "_", which is safe in a statement.
  static bool isPlainName(std::string_view text);

  // Deletes all rows, as part of an open transaction if there is one. Throws SAException.
  static void truncateTable(SAConnection& db, const std::string& table);

  // True where the column names an object below the FDN, or with `includeSelf` the FDN itself; or,
  // for Outside, where it does not. It agrees with CAlmValidCheck::isFdnParent.
  static SACondition getFDNFiltSql(const std::string& fdn, FdnMatch match,
                                   const std::string& column, bool includeSelf = true);

  // Makes "%", "_" and "\" stand for themselves in a pattern for like().
  static std::string getFiltSql(std::string_view text);

  // A case-sensitive LIKE with the pattern bound.
  static SACondition like(const std::string& column, std::string pattern);
};

}  // namespace Zovoru
