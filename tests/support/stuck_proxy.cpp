#include "tests/support/stuck_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace Zovoru::test {
namespace {

constexpr const char* kSocketName = "/.s.PGSQL.5432";

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

bool writeAll(int socket, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::send(socket, data, size, MSG_NOSIGNAL);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

StuckProxy::StuckProxy(const std::string& setting) {
  const std::string key = "host=";
  const size_t host = setting.find(key);
  if (host == std::string::npos) throw std::runtime_error("no socket directory in the setting");
  const size_t end = setting.find('&', host);
  const std::string directory = setting.substr(host + key.size(), end - host - key.size());
  m_serverSocket = directory + kSocketName;
  m_setting = setting.substr(0, host + key.size()) + m_directory.path().string() +
              (end == std::string::npos ? "" : setting.substr(end));

  m_listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = addressOf(m_directory.path().string() + kSocketName);
  if (m_listening < 0 ||
      ::bind(m_listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(m_listening, 16) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
    throw std::runtime_error("the proxy cannot listen");
  }
  m_thread = std::thread([this] { run(); });
}

StuckProxy::~StuckProxy() {
  const char stop = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(m_wake[1], &stop, 1);
  m_thread.join();
  for (const auto& [client, pair] : m_pairs) {
    ::close(pair.client);
    ::close(pair.server);
  }
  ::close(m_listening);
  ::close(m_wake[0]);
  ::close(m_wake[1]);
}

void StuckProxy::holdNext(const std::string& part, std::function<void()> held) {
  const std::lock_guard lock(m_mutex);
  m_part = part;
  m_onHeld = std::move(held);
}

void StuckProxy::run() {
  while (true) {
    std::vector<pollfd> sockets{{m_wake[0], POLLIN, 0}, {m_listening, POLLIN, 0}};
    for (const auto& [client, pair] : m_pairs) {
      sockets.push_back({pair.client, POLLIN, 0});
      sockets.push_back({pair.server, POLLIN, 0});
    }
    if (::poll(sockets.data(), sockets.size(), -1) < 0) continue;
    if (sockets[0].revents != 0) return;
    if (sockets[1].revents != 0) accept();
    for (size_t i = 2; i < sockets.size(); ++i) {
      if (sockets[i].revents == 0) continue;
      const bool fromClient = i % 2 == 0;
      const int client = sockets[fromClient ? i : i - 1].fd;
      const auto found = m_pairs.find(client);
      if (found == m_pairs.end() || pass(found->second, fromClient)) continue;
      ::close(found->second.client);
      ::close(found->second.server);
      m_pairs.erase(found);
    }
  }
}

void StuckProxy::accept() {
  const int client = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = addressOf(m_serverSocket);
  if (server < 0 ||
      ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(client);
    if (server >= 0) ::close(server);
    return;
  }
  m_pairs.emplace(client, Pair{client, server});
}

bool StuckProxy::pass(Pair& pair, bool fromClient) {
  std::array<char, 65536> buffer{};
  const ssize_t read =
      ::recv(fromClient ? pair.client : pair.server, buffer.data(), buffer.size(), 0);
  if (read <= 0) return false;
  const std::string_view data(buffer.data(), static_cast<size_t>(read));
  if (fromClient && !pair.held) {
    std::function<void()> held;
    {
      const std::lock_guard lock(m_mutex);
      if (!m_part.empty() && data.find(m_part) != std::string_view::npos) {
        pair.held = true;
        m_part.clear();
        held = std::exchange(m_onHeld, {});
      }
    }
    if (held) held();
  }
  if (pair.held) return true;
  return writeAll(fromClient ? pair.server : pair.client, data.data(), data.size());
}

}  // namespace Zovoru::test
