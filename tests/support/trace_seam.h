// A seam in the trace: a test pauses or releases another thread at a line that the library traces.
#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace Zovoru::test {

// Runs an action on the thread that traces a line ending in `line`, the first time it does. The
// action may trace too.
class TraceSeam : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 public:
  TraceSeam(std::string line, std::function<void()> action)
      : m_line(std::move(line)), m_action(std::move(action)) {}

  bool happened() const { return m_fired; }

 private:
  void sink_it_(const spdlog::details::log_msg& message) override {
    const std::string_view text(message.payload.data(), message.payload.size());
    if (text.ends_with(m_line) && !m_fired.exchange(true)) m_action();
  }
  void flush_() override {}

  const std::string m_line;
  const std::function<void()> m_action;
  std::atomic<bool> m_fired = false;
};

}  // namespace Zovoru::test
