#include "platform/process_instance_identity.hpp"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "foundation/files/bounded_file_read.hpp"

namespace platform {
namespace {

// The start time in clock ticks after boot: field 22 of /proc/<pid>/stat, the 20th after the command
// name, which sits in parentheses and may itself hold spaces and parentheses.
std::expected<std::uint64_t, int> startTicksOf(std::string_view status) {
  const auto nameEnd = status.rfind(')');
  if (nameEnd == std::string_view::npos) return std::unexpected(EINVAL);
  std::string_view rest = status.substr(nameEnd + 1);
  constexpr int kStartTimeField = 20;
  for (int field = 1; field <= kStartTimeField; ++field) {
    const auto begin = rest.find_first_not_of(' ');
    if (begin == std::string_view::npos) return std::unexpected(EINVAL);
    rest = rest.substr(begin);
    const auto end = std::min(rest.find(' '), rest.size());
    if (field == kStartTimeField) {
      std::uint64_t ticks = 0;
      const auto parsed = std::from_chars(rest.data(), rest.data() + end, ticks);
      if (parsed.ec != std::errc{} || parsed.ptr != rest.data() + end) return std::unexpected(EINVAL);
      return ticks;
    }
    rest = rest.substr(end);
  }
  return std::unexpected(EINVAL);
}

}  // namespace

std::string ProcessIdentityReadFailure::describe() const {
  return "the start time of process " + std::to_string(processID) + " cannot be read (" +
         std::strerror(errorNumber) + ")";
}

std::expected<ProcessInstanceIdentity, ProcessIdentityReadFailure> readProcessInstanceIdentity(
    std::int32_t processID) {
  if (processID <= 0) return std::unexpected(ProcessIdentityReadFailure{processID, ESRCH});
  constexpr std::size_t kStatusLimit = 4096;
  const auto status = foundation::readRegularFile("/proc/" + std::to_string(processID) + "/stat", kStatusLimit);
  if (!status) {
    const int error = status.error().kind == foundation::FileReadFailure::Kind::notFound ? ESRCH
                                                                                        : status.error().errorNumber;
    return std::unexpected(ProcessIdentityReadFailure{processID, error == 0 ? EIO : error});
  }
  const auto ticks = startTicksOf(status->bytes);
  if (!ticks) return std::unexpected(ProcessIdentityReadFailure{processID, ticks.error()});
  const auto ticksPerSecond = static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK));
  constexpr std::uint64_t kMicrosecondsPerSecond = 1'000'000;
  return ProcessInstanceIdentity{processID, *ticks / ticksPerSecond,
                                 *ticks % ticksPerSecond * kMicrosecondsPerSecond / ticksPerSecond};
}

bool processInstanceIsRunning(const ProcessInstanceIdentity& identity) {
  const auto current = readProcessInstanceIdentity(identity.processID);
  return current && *current == identity;
}

}  // namespace platform
