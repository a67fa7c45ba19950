#include "app/browser_integration/owned_runtime/lifecycle/process_identity.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "foundation/files/bounded_file_read.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kLargestFdInfo = 4096;

// The process id a pidfd refers to, from the "Pid:" line of its /proc/self/fdinfo entry; errno else.
std::expected<pid_t, int> descriptorProcessID(int descriptor) {
  const auto info = foundation::readRegularFile("/proc/self/fdinfo/" + std::to_string(descriptor), kLargestFdInfo);
  if (!info) return std::unexpected(info.error().errorNumber != 0 ? info.error().errorNumber : EIO);
  constexpr std::string_view kPid = "\nPid:";
  const std::string& text = info->bytes;
  const auto at = text.find(kPid);
  if (at == std::string::npos) return std::unexpected(EINVAL);
  try {
    return static_cast<pid_t>(std::stol(text.substr(at + kPid.size())));
  } catch (...) {
    return std::unexpected(EINVAL);
  }
}

}  // namespace

ProcessIdentity captureProcessIdentity(pid_t pid, std::shared_ptr<const foundation::UniqueDescriptor> peerDescriptor) {
  ProcessIdentity identity{pid, nullptr, std::nullopt};
  const bool peers = peerDescriptor != nullptr;
  std::shared_ptr<const foundation::UniqueDescriptor> token = std::move(peerDescriptor);
  if (!token) {
    auto opened = std::make_shared<foundation::UniqueDescriptor>(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!opened->isOpen()) {
      identity.unavailable = "taskName=" + std::to_string(errno);
      return identity;
    }
    token = std::move(opened);
  }
  const auto named = descriptorProcessID(token->get());
  if (!named) {
    identity.unavailable = (peers ? "peerAuditToken=" : "taskAuditToken=") + std::to_string(named.error());
  } else if (*named != pid) {
    identity.unavailable = "auditTokenPIDMismatch";
  } else {
    identity.token = std::move(token);
  }
  return identity;
}

ProcessProbe signalProcess(const ProcessIdentity& identity, int signal) {
  if (!identity.token) return ProcessProbe::unknown;
  if (::syscall(SYS_pidfd_send_signal, identity.token->get(), signal, nullptr, 0) == 0) return ProcessProbe::running;
  return errno == ESRCH ? ProcessProbe::gone : ProcessProbe::unknown;
}

}  // namespace wayfern
