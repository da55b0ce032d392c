// Trace output for both libraries, from any thread. Formats are printf-style and must be constants,
// so a client's text can only ever be an argument. A level that is off formats nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/base/export.h"

namespace spdlog {
class logger;
}

namespace Zovoru {

inline constexpr int32_t kTraceModule = 16;

enum class TraceLevel : int8_t { Debug = 2, Info = 3, Warning = 4, Error = 5, Off = 6 };

ZOVORU_PLATFORM_API void setTraceLevel(TraceLevel level);
ZOVORU_PLATFORM_API bool isTraceEnabled(TraceLevel level);

// Null stands for standard error. The logger's own level applies on top of ours.
ZOVORU_PLATFORM_API void setTraceLogger(std::shared_ptr<spdlog::logger> logger);

// A format with as many conversions as there are arguments. Any other fails to compile.
template <size_t Arguments>
struct TraceFormat {
  consteval TraceFormat(const char* format) : text(format) {
    size_t conversions = 0;
    for (; *format; ++format) {
      if (*format != '%') continue;
      if (*++format != '%') ++conversions;
    }
    if (conversions != Arguments) throw "the format does not match its arguments";
  }

  const char* text;
};

namespace detail {

using TraceArgument = std::variant<int64_t, std::string_view>;

template <class T>
TraceArgument toTraceArgument(const T& value) {
  if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return static_cast<int64_t>(value);
  } else {
    return std::string_view(value);
  }
}

ZOVORU_PLATFORM_API void writeTrace(TraceLevel level, const char* format,
                                    std::initializer_list<TraceArgument> arguments) noexcept;

}  // namespace detail

template <class... Args>
void trace(TraceLevel level, TraceFormat<sizeof...(Args)> format, const Args&... args) {
  if (!isTraceEnabled(level)) return;
  detail::writeTrace(level, format.text, {detail::toTraceArgument(args)...});
}

template <class... Args>
void traceDebug(TraceFormat<sizeof...(Args)> format, const Args&... args) {
  trace(TraceLevel::Debug, format, args...);
}

template <class... Args>
void traceInfo(TraceFormat<sizeof...(Args)> format, const Args&... args) {
  trace(TraceLevel::Info, format, args...);
}

template <class... Args>
void traceWarning(TraceFormat<sizeof...(Args)> format, const Args&... args) {
  trace(TraceLevel::Warning, format, args...);
}

template <class... Args>
void traceError(TraceFormat<sizeof...(Args)> format, const Args&... args) {
  trace(TraceLevel::Error, format, args...);
}

// Traces the entry into an operation and the exit from it, as debug detail.
class FunctionTrace {
 public:
  explicit FunctionTrace(const char* name) : m_name(name) { traceDebug("%s enter", m_name); }
  ~FunctionTrace() { traceDebug("%s leave", m_name); }
  FunctionTrace(const FunctionTrace&) = delete;
  FunctionTrace& operator=(const FunctionTrace&) = delete;

 private:
  const char* m_name;
};

}  // namespace Zovoru
