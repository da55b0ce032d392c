// A second service process for tests: starts the platform on the database that it is given and
// prints the result. With "hold" it keeps the platform running until its input ends; with "exit" it
// returns from main with the platform running.
#include <iostream>
#include <string>

#include "platform/host/platform.h"

int main(int argc, char** argv) {
  using namespace Zovoru;
  if (argc < 2) return 2;
  const int32_t result = startPlatform({.database = argv[1]});
  std::cout << result << '\n' << std::flush;  // The test waits for this line.
  if (result == Result::Ok && argc > 2 && std::string(argv[2]) == "hold") {
    for (std::string line; std::getline(std::cin, line);) {
    }
  }
  if (argc > 2 && std::string(argv[2]) == "exit") return result == Result::Ok ? 0 : 1;
  stopPlatform();
  return result == Result::Ok ? 0 : 1;
}
