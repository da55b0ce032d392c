#include "tests/support/processes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <system_error>

namespace Zovoru::test {
namespace {

std::array<int, 2> makePipe() {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
  return ends;
}

std::string readAll(int fd) {
  std::string text;
  std::array<char, 4096> buffer{};
  for (ssize_t got = 0; (got = read(fd, buffer.data(), buffer.size())) > 0;)
    text.append(buffer.data(), got);
  return text;
}

}  // namespace

ChildPlatform::ChildPlatform(const std::string& database, bool hold, bool stop) {
  const auto input = makePipe();
  const auto output = makePipe();
  const auto errors = makePipe();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  std::string program = ZOVORU_START_PLATFORM_CHILD;
  std::string setting = database;
  std::string holding = hold ? "hold" : stop ? "stop" : "exit";
  std::array<char*, 4> arguments{program.data(), setting.data(), holding.data(), nullptr};
  const int spawned =
      posix_spawn(&m_pid, program.c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(output[1]);
  close(errors[1]);
  m_input = input[1];
  m_output = output[0];
  m_errors = errors[0];
  if (spawned != 0) throw std::system_error(spawned, std::generic_category(), program);
}

ChildPlatform::~ChildPlatform() {
  if (m_pid > 0) kill();
  for (const int fd : {m_input, m_output, m_errors}) {
    if (fd >= 0) close(fd);
  }
}

int32_t ChildPlatform::result() {
  std::string line;
  for (char c = 0; read(m_output, &c, 1) == 1 && c != '\n';) line += c;
  EXPECT_FALSE(line.empty()) << "the child ended without a result";
  return line.empty() ? -1 : std::stoi(line);
}

void ChildPlatform::release() {
  close(m_input);
  m_input = -1;
  wait();
}

void ChildPlatform::kill() {
  ::kill(m_pid, SIGKILL);
  wait();
}

void ChildPlatform::wait() {
  if (m_pid <= 0) return;
  m_traces = readAll(m_errors);
  int status = 0;
  EXPECT_EQ(waitpid(m_pid, &status, 0), m_pid);
  m_status = status;
  m_pid = -1;
}

}  // namespace Zovoru::test
