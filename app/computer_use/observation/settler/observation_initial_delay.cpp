#include "app/computer_use/observation/settler/observation_initial_delay.hpp"

#include <array>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace wayfern {

namespace {

constexpr std::array<std::string_view, 2> kChromiumRuntimeFiles{"v8_context_snapshot.bin", "snapshot_blob.bin"};
constexpr std::string_view kHttpSchemeHandler = "x-scheme-handler/http";
// A desktop entry is a few kilobytes; a longer file is no entry.
constexpr std::size_t kMaximumEntryLineCount = 4096;

bool shipsChromiumRuntime(const std::filesystem::path& executable) {
  std::error_code error;
  for (const auto name : kChromiumRuntimeFiles) {
    if (std::filesystem::is_regular_file(executable.parent_path() / name, error)) return true;
  }
  return false;
}

// The "MimeType" key of the "[Desktop Entry]" group lists "x-scheme-handler/http" (exact, case-sensitive).
bool handlesHttp(const std::filesystem::path& entry) {
  std::ifstream file(entry);
  std::string line;
  bool inMainGroup = false;
  for (std::size_t count = 0; count < kMaximumEntryLineCount && std::getline(file, line); ++count) {
    if (line.starts_with("[")) {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup || !line.starts_with("MimeType=")) continue;
    std::string_view types(line);
    types.remove_prefix(std::string_view("MimeType=").size());
    while (!types.empty()) {
      const auto end = types.find(';');
      if (types.substr(0, end) == kHttpSchemeHandler) return true;
      if (end == std::string_view::npos) break;
      types.remove_prefix(end + 1);
    }
  }
  return false;
}

}  // namespace

std::chrono::milliseconds observationInitialDelay(const std::optional<std::filesystem::path>& executable,
                                                  const std::optional<std::filesystem::path>& desktopEntry) {
  if (executable && shipsChromiumRuntime(*executable)) return kObservationBrowserInitialDelay;
  if (desktopEntry && handlesHttp(*desktopEntry)) return kObservationBrowserInitialDelay;
  return kObservationInitialDelay;
}

std::chrono::milliseconds observationInitialDelayOfProcess(std::int32_t processID) {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
  return observationInitialDelay(error ? std::nullopt : std::optional(executable), std::nullopt);
}

}  // namespace wayfern
