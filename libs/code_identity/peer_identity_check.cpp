#include "libs/code_identity/peer_identity_check.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "libs/code_identity/process_inspection.hpp"

namespace wayfern {
namespace {

// Linux 6.5 and later; the C library's headers may not name it yet.
#ifndef SO_PEERPIDFD
constexpr int SO_PEERPIDFD = 77;
#endif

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

// The checks of a process pinned by `process` (its descriptor) once `startedAt` was read for its id.
std::expected<PeerIdentity, PeerIdentityRefusal> verifyPinnedProcess(const ExecutableIdentityCheck& check,
                                                                     pid_t processID,
                                                                     const std::optional<std::string>& startedAt,
                                                                     foundation::UniqueDescriptor process,
                                                                     std::string_view label, std::string_view identifier) {
  if (!startedAt || !process.isOpen() || !processStillRunning(process.get())) {
    return refused(PeerIdentityProblem::processUnavailable);
  }

  const std::string executablePath = "/proc/" + std::to_string(processID) + "/exe";
  const foundation::UniqueDescriptor executable(::open(executablePath.c_str(), O_RDONLY | O_CLOEXEC));
  const auto status = readProcFile(processID, "status");
  const auto environment = readProcFile(processID, "environ");
  if (!executable.isOpen() || !status || !environment) {
    return refused(processStillRunning(process.get()) ? PeerIdentityProblem::processUnreadable
                                                      : PeerIdentityProblem::processUnavailable);
  }
  if (statusShowsTracer(*status)) return refused(PeerIdentityProblem::traced);
  if (carriesLoaderInjection(*environment)) return refused(PeerIdentityProblem::loaderInjection);
  auto verified = check.verifyOpenFile(executable.get(), executablePath, label, identifier);
  if (!verified) return std::unexpected(PeerIdentityRefusal{PeerIdentityProblem::executableRefused, verified.error()});
  // Everything read above was this process's only if it is still the one running under the id, and it
  // started when the first read said: an id reused in between has another start time.
  if (!processStillRunning(process.get()) || processStartTime(processID) != startedAt) {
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
  const auto startedAt = processStartTime(credentials.pid);
  return verifyPinnedProcess(check, credentials.pid, startedAt, processDescriptorOf(socket, credentials.pid), label,
                             identifier);
}

std::expected<PeerIdentity, PeerIdentityRefusal> verifyRunningProcess(const ExecutableIdentityCheck& check,
                                                                      pid_t processID, std::string_view label,
                                                                      std::string_view identifier) {
  if (processID <= 0) return refused(PeerIdentityProblem::processUnavailable);
  const auto startedAt = processStartTime(processID);
  foundation::UniqueDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, processID, 0)));
  return verifyPinnedProcess(check, processID, startedAt, std::move(process), label, identifier);
}

}  // namespace wayfern
