#include "platform/desktop/permissions/accessibility_at_start_browser.hpp"

#include <array>
#include <fstream>
#include <string_view>
#include <utility>

namespace platform {

std::optional<std::string> accessibilityAtStartBrowserName(std::int32_t processID) {
  if (processID <= 0) return std::nullopt;
  std::ifstream file("/proc/" + std::to_string(processID) + "/comm");
  std::string command;
  if (!std::getline(file, command)) return std::nullopt;
  // Debian's chromium runs as /usr/lib/chromium/chromium, Google Chrome as /opt/google/chrome/chrome.
  constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kBrowsers{{
      {"chromium", "Chromium"},
      {"chrome", "Google Chrome"},
  }};
  for (const auto& [name, shown] : kBrowsers) {
    if (command == name) return std::string(shown);
  }
  return std::nullopt;
}

}  // namespace platform
