// The frame around an operation on filter rules, which lets no exception out.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>

#include "platform/base/platform_call.h"
#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "platform/tables/filter_rule_tables.h"

namespace Zovoru {

struct FilterRuleOperation {
  const char* name;
  int32_t onException = Result::UnexpectedException;

  // Once the platform does not serve this thread's calls, the operation answers why, whatever is
  // held, as its first statement would.
  template <class Work>
  [[nodiscard]] int32_t run(Work work) const {
    if (const int32_t refused = PlatformCall::refusalHere(); refused != Result::Ok) return refused;
    try {
      return work();
    } catch (const std::exception& error) {
      traceError("%s, %s", name, error.what());
      traceError("%s, throw some exception!", name);
      return onException;
    }
  }

  // Every operation that needs a connection writes, so it takes its turn before the connection.
  [[nodiscard]] int32_t onConnection(
      const DatabaseWork& work, std::source_location at = std::source_location::current()) const {
    const auto caught = [&](SAConnection& db) { return run([&] { return work(db); }); };
    return withWritingConnection(FMDB_CONNECTION_GUARD, name, onException, caught, at);
  }
};

}  // namespace Zovoru
