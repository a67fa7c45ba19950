#include "platform/parent_process/expected_parent.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdlib>

namespace platform {

std::string parentProcessEntry() { return std::string(kParentProcessVariable) + "=" + std::to_string(::getpid()); }

std::expected<pid_t, std::string> expectedParentProcess() {
  const char* named = std::getenv(std::string(kParentProcessVariable).c_str());
  if (named == nullptr) return ::getppid();
  const std::string_view text(named);
  pid_t parent = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parent);
  if (error != std::errc() || end != text.data() + text.size() || parent < 2) {
    return std::unexpected(std::string(kParentProcessVariable) + " \"" + std::string(text) +
                           "\" is not a process id: the starter names its own process id there");
  }
  return parent;
}

bool parentProcessGone(pid_t expected) noexcept {
  // Orphans go to init or to a subreaper; either way the parent is then another process.
  return expected < 2 || ::getppid() != expected;
}

}  // namespace platform
