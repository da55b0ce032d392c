#include "platform/base/trace.h"

#include <fmt/args.h>
#include <fmt/printf.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>

#include "platform/base/replaceable.h"

namespace Zovoru {
namespace {

std::atomic<TraceLevel> g_level = TraceLevel::Warning;

std::shared_ptr<spdlog::logger> standardErrorLogger() {
  auto logger = std::make_shared<spdlog::logger>("zovoru-fm",
                                                 std::make_shared<spdlog::sinks::stderr_sink_mt>());
  logger->set_level(spdlog::level::debug);
  return logger;
}

Replaceable<spdlog::logger>& installedLogger() {
  static Replaceable<spdlog::logger> logger(standardErrorLogger());
  return logger;
}

spdlog::level::level_enum toLoggerLevel(TraceLevel level) {
  switch (level) {
    case TraceLevel::Debug:
      return spdlog::level::debug;
    case TraceLevel::Info:
      return spdlog::level::info;
    case TraceLevel::Warning:
      return spdlog::level::warn;
    default:
      return spdlog::level::err;
  }
}

std::string formatTrace(const char* format, std::initializer_list<detail::TraceArgument> values) {
  fmt::dynamic_format_arg_store<fmt::printf_context> arguments;
  for (const auto& value : values) {
    std::visit([&](auto held) { arguments.push_back(held); }, value);
  }
  try {
    return fmt::vsprintf(fmt::string_view(format), fmt::printf_args(arguments));
  } catch (const fmt::format_error& error) {
    return fmt::format("{} (not formatted: {})", format, error.what());
  }
}

}  // namespace

void setTraceLevel(TraceLevel level) { g_level = level; }

bool isTraceEnabled(TraceLevel level) { return level >= g_level.load(std::memory_order_relaxed); }

void setTraceLogger(std::shared_ptr<spdlog::logger> logger) {
  installedLogger().set(logger ? std::move(logger) : standardErrorLogger());
}

void detail::writeTrace(TraceLevel level, const char* format,
                        std::initializer_list<TraceArgument> arguments) noexcept {
  try {
    installedLogger().get()->log(toLoggerLevel(level), "[{}] {}", kTraceModule,
                                 formatTrace(format, arguments));
  } catch (...) {  // NOLINT(bugprone-empty-catch): a lost trace must not fail its operation.
  }
}

}  // namespace Zovoru
