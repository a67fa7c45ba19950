#include "libs/code_identity/process_inspection.hpp"

#include <poll.h>

#include <array>
#include <cerrno>

#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {
namespace {

// Far above a real /proc/<pid>/status or environment; a larger one is refused, never read whole.
constexpr std::size_t kLargestProcFile = 1 << 20;
constexpr std::array<std::string_view, 3> kLoaderInjectionVariables = {"LD_PRELOAD=", "LD_AUDIT=", "LD_LIBRARY_PATH="};

}  // namespace

std::optional<std::string> readProcFile(pid_t processID, std::string_view name) {
  auto file =
      foundation::readRegularFile("/proc/" + std::to_string(processID) + "/" + std::string(name), kLargestProcFile);
  if (!file) return std::nullopt;
  return std::move(file->bytes);
}

bool statusShowsTracer(std::string_view status) {
  constexpr std::string_view kTracer = "\nTracerPid:";
  const auto at = status.find(kTracer);
  if (at == std::string_view::npos) return true;
  const auto value = status.substr(at + kTracer.size(), status.find('\n', at + 1) - at - kTracer.size());
  return value.find_first_not_of(" \t0") != std::string_view::npos;
}

bool carriesLoaderInjection(std::string_view environment) {
  while (!environment.empty()) {
    const auto end = environment.find('\0');
    const auto entry = environment.substr(0, end);
    for (const auto variable : kLoaderInjectionVariables) {
      if (entry.starts_with(variable)) return true;
    }
    if (end == std::string_view::npos) break;
    environment.remove_prefix(end + 1);
  }
  return false;
}

// The command name (field 2) may hold blanks and parentheses, so the fields are counted from the last ")".
std::optional<std::string> processStartTime(pid_t processID) {
  const auto stat = readProcFile(processID, "stat");
  if (!stat) return std::nullopt;
  auto at = stat->rfind(')');
  if (at == std::string::npos) return std::nullopt;
  for (int field = 2; field < 22; ++field) {
    at = stat->find(' ', at + 1);
    if (at == std::string::npos) return std::nullopt;
  }
  const auto end = stat->find(' ', at + 1);
  return stat->substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

bool processStillRunning(int processDescriptor) {
  pollfd ended{processDescriptor, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&ended, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready == 0;
}

}  // namespace wayfern
