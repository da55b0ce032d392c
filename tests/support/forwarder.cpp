/*
 * Relays bytes between clients and a PostgreSQL server's Unix socket, and can cut a connection
 * once a chosen request has gone through. One thread accepts clients and starts another for each,
 * which copies in both directions. The threads share the text to look for and its action under a
 * mutex, and end when they see the stop flag.
 */
#include "tests/support/forwarder.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace Zovoru::test {
namespace {

// PostgreSQL clients derive this name from the directory and port 5432, so the listener must use
// it to be found.
constexpr const char* kSocketName = ".s.PGSQL.5432";
// Also the longest that an idle thread takes to notice m_stopping.
constexpr int kPollMilliseconds = 50;

sockaddr_un addressOf(const std::filesystem::path& directory) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (directory / kSocketName).string();
  // An equal size is refused too, because the terminating zero needs a byte.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// All of the bytes, or false.
bool sendAll(int socket, const char* data, size_t size) {
  while (size > 0) {
    // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE and end the test process.
    const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

}  // namespace

Forwarder::Forwarder(std::filesystem::path server) : m_server(std::move(server)) {
  m_listener = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = addressOf(m_directory.path());
  if (bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listener, 64) != 0) {
    throw std::runtime_error("the forwarder cannot listen");
  }
  m_threads.emplace_back([this] { accepting(); });
}

Forwarder::~Forwarder() {
  m_stopping = true;
  std::vector<std::thread> threads;
  {
    const std::lock_guard lock(m_mutex);
    // Joined outside the lock, because accepting() takes it to add a thread and would otherwise
    // never finish. Once that thread is joined nobody adds more, so the second loop needs no lock.
    threads.swap(m_threads);
  }
  for (std::thread& thread : threads) thread.join();
  // Threads that began while the first ones were joined.
  for (std::thread& thread : m_threads) thread.join();
  close(m_listener);
}

std::string Forwarder::setting() const {
  return "postgresql:///postgres?user=zovoru&host=" + m_directory.path().string();
}

void Forwarder::loseAnswerTo(std::string text, std::function<void()> action) {
  const std::lock_guard lock(m_mutex);
  m_text = std::move(text);
  m_action = std::move(action);
}

bool Forwarder::isRequestToLose(std::string_view bytes) {
  const std::lock_guard lock(m_mutex);
  if (m_text.empty() || bytes.find(m_text) == std::string_view::npos) return false;
  // Only one request is lost, whichever connection carries it first.
  m_text.clear();
  return true;
}

void Forwarder::accepting() {
  while (!m_stopping) {
    pollfd waiting{.fd = m_listener, .events = POLLIN, .revents = 0};
    if (poll(&waiting, 1, kPollMilliseconds) <= 0) continue;
    const int client = accept(m_listener, nullptr, nullptr);
    if (client < 0) continue;
    const std::lock_guard lock(m_mutex);
    m_threads.emplace_back([this, client] { forwarding(client); });
  }
}

void Forwarder::forwarding(int client) {
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = addressOf(m_server);
  bool open = connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  bool losing = false;  // The request whose answer is lost has gone to the server.
  std::array<char, 65536> buffer{};
  while (open && !m_stopping) {
    std::array<pollfd, 2> ends{{{.fd = client, .events = POLLIN, .revents = 0},
                                {.fd = server, .events = POLLIN, .revents = 0}}};
    if (poll(ends.data(), ends.size(), kPollMilliseconds) <= 0) continue;
    if (ends[0].revents != 0) {
      const ssize_t got = recv(client, buffer.data(), buffer.size(), 0);
      if (got <= 0) break;
      // Decided before the bytes go out, so the answer cannot arrive while `losing` is still
      // false.
      losing = losing || isRequestToLose({buffer.data(), static_cast<size_t>(got)});
      open = sendAll(server, buffer.data(), static_cast<size_t>(got));
    }
    if (open && ends[1].revents != 0) {
      const ssize_t got = recv(server, buffer.data(), buffer.size(), 0);
      if (got <= 0) break;
      if (losing) {
        std::function<void()> action;
        {
          const std::lock_guard lock(m_mutex);
          // Taken out under the lock but run without it, so the action may itself call
          // loseAnswerTo.
          action = std::move(m_action);
        }
        m_lost = true;
        // The client is still connected and waiting here; its socket closes after the action
        // returns.
        if (action) action();
        break;
      }
      open = sendAll(client, buffer.data(), static_cast<size_t>(got));
    }
  }
  close(server);
  close(client);
}

}  // namespace Zovoru::test
