// A socket of the test's own in front of a PostgreSQL server, which passes each connection through
// and can lose the answer to a request after the server has taken it.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/databases.h"

namespace Zovoru::test {

class Forwarder {
 public:
  // `server` is the directory of the server's socket.
  explicit Forwarder(std::filesystem::path server);
  ~Forwarder();
  Forwarder(const Forwarder&) = delete;
  Forwarder& operator=(const Forwarder&) = delete;

  // The database setting that connects through it.
  std::string setting() const;

  // The first request that holds `text` reaches the server, and its answer is dropped: then
  // `action` runs, and the client's connection closes, as though the server had gone first.
  void loseAnswerTo(std::string text, std::function<void()> action);
  bool lost() const { return m_lost; }

 private:
  void accepting();
  void forwarding(int client);
  // Whether the bytes from the client are the request whose answer is to be lost.
  bool isRequestToLose(std::string_view bytes);

  TemporaryDirectory m_directory;
  const std::filesystem::path m_server;
  int m_listener = -1;
  std::atomic<bool> m_stopping = false;
  std::atomic<bool> m_lost = false;
  std::mutex m_mutex;  // Guards what follows.
  std::string m_text;
  std::function<void()> m_action;
  std::vector<std::thread> m_threads;
};

}  // namespace Zovoru::test
