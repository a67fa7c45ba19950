#include "app/shell/application/event_log.hpp"

#include <chrono>
#include <cstdio>
#include <string>

namespace wayfern {

namespace {
std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();
}

void markProgramStart() { programStart = std::chrono::steady_clock::now(); }

void logApplicationEvent(std::string_view event) {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - programStart).count();
  const std::string line = "corvane-talvo: " + std::to_string(elapsed) + " ms: " + std::string(event) + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace wayfern
