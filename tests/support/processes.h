// A second service process on a test's database: the program start_platform_child. Used by one
// thread at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace Zovoru::test {

class ChildPlatform {
 public:
  // Starts the program, which starts the platform on the database. A holding child keeps it
  // running until release() or kill(). One that does not stop returns from main with the platform
  // running.
  ChildPlatform(const std::string& database, bool hold, bool stop = true);
  ~ChildPlatform();
  ChildPlatform(const ChildPlatform&) = delete;
  ChildPlatform& operator=(const ChildPlatform&) = delete;

  // What startPlatform gave the child, once it has given it.
  int32_t result();
  // Lets a holding child stop its platform and end, and waits for it.
  void release();
  // Ends it with SIGKILL, and waits for it.
  void kill();
  // Everything that it traced, once it has ended.
  std::string traces() const { return m_traces; }
  // As waitpid gave it, once it has ended.
  int status() const { return m_status; }

 private:
  void wait();

  pid_t m_pid = -1;
  int m_input = -1;
  int m_output = -1;
  int m_errors = -1;
  std::string m_traces;
  int m_status = -1;
};

}  // namespace Zovoru::test
