#include "libs/code_identity/peer_identity_check.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {
namespace {

// Linux 6.5 and later; the C library's headers may not name it yet.
#ifndef SO_PEERPIDFD
constexpr int SO_PEERPIDFD = 77;
#endif

// Far above a real /proc/<pid>/status or environment; a larger one is refused, never read whole.
constexpr std::size_t kLargestProcFile = 1 << 20;
constexpr std::array<std::string_view, 3> kLoaderInjectionVariables = {"LD_PRELOAD=", "LD_AUDIT=", "LD_LIBRARY_PATH="};

std::unexpected<PeerIdentityRefusal> refused(PeerIdentityProblem problem) {
  return std::unexpected(PeerIdentityRefusal{problem, std::nullopt});
}

foundation::UniqueDescriptor processDescriptorOf(int socket, pid_t processID) {
  int descriptor = -1;
  socklen_t length = sizeof descriptor;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &descriptor, &length) == 0) {
    return foundation::UniqueDescriptor(descriptor);
  }
  // An older kernel: a descriptor for the id, which the status check below ties to the peer.
  if (errno != ENOPROTOOPT) return {};
  return foundation::UniqueDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, processID, 0)));
}

bool stillRunning(int processDescriptor) {
  pollfd ended{processDescriptor, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&ended, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready == 0;
}

std::optional<std::string> procFile(pid_t processID, std::string_view name) {
  auto file = foundation::readRegularFile("/proc/" + std::to_string(processID) + "/" + std::string(name),
                                          kLargestProcFile);
  if (!file) return std::nullopt;
  return std::move(file->bytes);
}

// The "TracerPid:" line of /proc/<pid>/status is 0 when nothing traces the process.
bool traced(std::string_view status) {
  constexpr std::string_view kTracer = "\nTracerPid:";
  const auto at = status.find(kTracer);
  if (at == std::string_view::npos) return true;
  const auto value = status.substr(at + kTracer.size(), status.find('\n', at + 1) - at - kTracer.size());
  return value.find_first_not_of(" \t0") != std::string_view::npos;
}

// The environment the process started with, the one its loader read: NUL-separated entries.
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

// Field 22 of /proc/<pid>/stat, the process's start time in clock ticks since boot: a process that
// reused the id started later. The command name (field 2) may hold blanks and parentheses, so the fields
// are counted from the last ")".
std::optional<std::string> startTime(pid_t processID) {
  const auto stat = procFile(processID, "stat");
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

// The checks of a process pinned by `process` (its descriptor) once `startedAt` was read for its id.
std::expected<PeerIdentity, PeerIdentityRefusal> verifyPinnedProcess(const ExecutableIdentityCheck& check,
                                                                     pid_t processID,
                                                                     const std::optional<std::string>& startedAt,
                                                                     foundation::UniqueDescriptor process,
                                                                     std::string_view label, std::string_view identifier) {
  if (!startedAt || !process.isOpen() || !stillRunning(process.get())) {
    return refused(PeerIdentityProblem::processUnavailable);
  }

  const std::string executablePath = "/proc/" + std::to_string(processID) + "/exe";
  const foundation::UniqueDescriptor executable(::open(executablePath.c_str(), O_RDONLY | O_CLOEXEC));
  const auto status = procFile(processID, "status");
  const auto environment = procFile(processID, "environ");
  if (!executable.isOpen() || !status || !environment) {
    return refused(stillRunning(process.get()) ? PeerIdentityProblem::processUnreadable
                                               : PeerIdentityProblem::processUnavailable);
  }
  if (traced(*status)) return refused(PeerIdentityProblem::traced);
  if (carriesLoaderInjection(*environment)) return refused(PeerIdentityProblem::loaderInjection);
  auto verified = check.verifyOpenFile(executable.get(), executablePath, label, identifier);
  if (!verified) return std::unexpected(PeerIdentityRefusal{PeerIdentityProblem::executableRefused, verified.error()});
  // Everything read above was this process's only if it is still the one running under the id, and it
  // started when the first read said: an id reused in between has another start time.
  if (!stillRunning(process.get()) || startTime(processID) != startedAt) {
    return refused(PeerIdentityProblem::processUnavailable);
  }
  return PeerIdentity{processID, std::move(process)};
}

}  // namespace

std::expected<PeerIdentity, PeerIdentityRefusal> verifySocketPeer(const ExecutableIdentityCheck& check, int socket,
                                                                  std::string_view label, std::string_view identifier) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0) {
    return refused(PeerIdentityProblem::credentialsUnavailable);
  }
  if (credentials.uid != ::geteuid()) return refused(PeerIdentityProblem::otherUser);
  const auto startedAt = startTime(credentials.pid);
  return verifyPinnedProcess(check, credentials.pid, startedAt, processDescriptorOf(socket, credentials.pid), label,
                             identifier);
}

std::expected<PeerIdentity, PeerIdentityRefusal> verifyRunningProcess(const ExecutableIdentityCheck& check,
                                                                      pid_t processID, std::string_view label,
                                                                      std::string_view identifier) {
  if (processID <= 0) return refused(PeerIdentityProblem::processUnavailable);
  const auto startedAt = startTime(processID);
  foundation::UniqueDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, processID, 0)));
  return verifyPinnedProcess(check, processID, startedAt, std::move(process), label, identifier);
}

}  // namespace wayfern
