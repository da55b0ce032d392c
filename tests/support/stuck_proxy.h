// Passes the connections to a PostgreSQL server through a socket of its own, so that a test can
// make the server look stuck, as a proxy or pooler does that stops passing on what it is sent while
// the kernel still acknowledges it. Safe from any thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/databases.h"

namespace Zovoru::test {

class StuckProxy {
 public:
  // `setting` is a URL of the test cluster, which the server's socket directory ends.
  explicit StuckProxy(const std::string& setting);
  ~StuckProxy();
  StuckProxy(const StuckProxy&) = delete;
  StuckProxy& operator=(const StuckProxy&) = delete;

  // The setting through the proxy.
  const std::string& setting() const { return m_setting; }

  // The next request that contains `part` is swallowed, and so is all that follows on its
  // connection, both ways, while both sockets stay open. `held` runs on the proxy's thread then.
  void holdNext(const std::string& part, std::function<void()> held);

 private:
  struct Pair {
    int client;
    int server;
    bool held = false;
  };

  void run();
  void accept();
  // Passes what one side has sent to the other. False once either side has closed.
  bool pass(Pair& pair, bool fromClient);

  TemporaryDirectory m_directory;
  std::string m_serverSocket;
  std::string m_setting;
  int m_listening = -1;
  int m_wake[2] = {-1, -1};
  std::mutex m_mutex;
  std::string m_part;              // Guarded by m_mutex.
  std::function<void()> m_onHeld;  // Guarded by m_mutex.
  std::map<int, Pair> m_pairs;     // By client socket; the proxy's thread alone uses it.
  std::thread m_thread;
};

}  // namespace Zovoru::test
