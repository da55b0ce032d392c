// The floors' own connection to the platform's database, through the bare API of its kind.
//
//   template <class Bare> struct Sum { Bare bare; ... };
//   Floor<Sum> m_floor = openFloor<Sum>();
//   std::visit([](auto& floor) { floor.run(); }, m_floor);
#pragma once

#include <variant>

#include "bench/bare_postgres.h"
#include "bench/bare_sqlite.h"

namespace Zovoru::bench {

inline bool onPostgres() { return settings()->database.starts_with("postgresql:"); }

template <template <class> class Of>
using Floor = std::variant<Of<BareSqlite>, Of<BarePostgres>>;

template <template <class> class Of, class... Arguments>
Floor<Of> openFloor(const Arguments&... arguments) {
  if (onPostgres()) return Floor<Of>(std::in_place_index<1>, arguments...);
  return Floor<Of>(std::in_place_index<0>, arguments...);
}

}  // namespace Zovoru::bench
