// The frame around an operation on filter rules, which lets no exception out.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>

#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "platform/tables/filter_rule_tables.h"

namespace Zovoru {

struct FilterRuleOperation {
  const char* name;
  int32_t onException = Result::UnexpectedException;

  template <class Work>
  [[nodiscard]] int32_t run(Work work) const {
    try {
      return work();
    } catch (const std::exception& error) {
      traceError("%s, %s", name, error.what());
      traceError("%s, throw some exception!", name);
      return onException;
    }
  }

  [[nodiscard]] int32_t onConnection(
      const DatabaseWork& work, std::source_location at = std::source_location::current()) const {
    const auto caught = [&](SAConnection& db) { return run([&] { return work(db); }); };
    return withConnection(FMDB_CONNECTION_GUARD, name, onException, caught, at);
  }
};

}  // namespace Zovoru
