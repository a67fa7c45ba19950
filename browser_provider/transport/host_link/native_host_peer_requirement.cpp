#include "browser_provider/transport/host_link/native_host_peer_requirement.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "libs/code_identity/peer_identity_check.hpp"
#include "libs/native_host_discovery/discovery_record.hpp"

namespace browser_provider {
namespace {

using wayfern::CodeSignatureStatus;
using wayfern::PeerIdentityProblem;

constexpr std::int32_t kCredentialRecordInvalid = 100;
constexpr std::int32_t kPeerGone = -4001;
constexpr std::int32_t kPeerUnreadable = -4002;

constexpr std::int32_t statusOf(CodeSignatureStatus status) { return static_cast<std::int32_t>(status); }

// The running executable's file has been replaced on disk since the peer started (an update renames the
// new file over it, so the kernel marks the one still running deleted).
bool runsReplacedExecutable(pid_t processID) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
  return !error && target.string().ends_with(" (deleted)");
}

BrowserProgramFailure executableFailure(const wayfern::ExecutableIdentityRefusal& refusal, pid_t processID) {
  if (refusal.kind == wayfern::ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing) {
    return BrowserProgramFailure::peerHardenedRuntimeMissing();
  }
  const auto status = refusal.status();
  if (status == statusOf(CodeSignatureStatus::digestMismatch) && runsReplacedExecutable(processID)) {
    return BrowserProgramFailure::peerSignatureInvalid(kCodeOnDiskChangedStatus);
  }
  if (status <= statusOf(CodeSignatureStatus::identifierNotListed) && status > kPeerGone) {
    return BrowserProgramFailure::peerSignatureInvalid(status);
  }
  return BrowserProgramFailure::peerRequirementInvalid(status);
}

BrowserProgramFailure peerFailure(const wayfern::PeerIdentityRefusal& refusal, pid_t processID) {
  switch (refusal.problem) {
    case PeerIdentityProblem::credentialsUnavailable:
      return BrowserProgramFailure::peerCredentialUnavailable(kCredentialRecordInvalid);
    case PeerIdentityProblem::otherUser: return BrowserProgramFailure::peerIdentityMismatch("uid");
    case PeerIdentityProblem::processUnavailable: return BrowserProgramFailure::peerSignatureUnavailable(kPeerGone);
    case PeerIdentityProblem::processUnreadable: return BrowserProgramFailure::peerSignatureUnavailable(kPeerUnreadable);
    case PeerIdentityProblem::traced:
    case PeerIdentityProblem::loaderInjection: return BrowserProgramFailure::peerHardenedRuntimeMissing();
    case PeerIdentityProblem::executableRefused: break;
  }
  return executableFailure(*refusal.executable, processID);
}

}  // namespace

std::expected<CorvaneZurireviNativeHostPeer, BrowserProgramFailure> requireNativeHostPeer(
    const wayfern::ExecutableIdentityCheck& check, int socket) {
  ::ucred credentials{};
  ::socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return std::unexpected(BrowserProgramFailure::peerCredentialUnavailable(errno));
  }
  if (credentials.pid <= 0) return std::unexpected(BrowserProgramFailure::peerCredentialUnavailable(kCredentialRecordInvalid));
  // Before any file of the peer is read.
  if (credentials.uid != ::geteuid()) return std::unexpected(BrowserProgramFailure::peerIdentityMismatch("uid"));
  auto verified =
      wayfern::verifySocketPeer(check, socket, "native host", native_host_discovery::kNativeHostSigningIdentifier);
  if (!verified) return std::unexpected(peerFailure(verified.error(), credentials.pid));
  return CorvaneZurireviNativeHostPeer{verified->processID, credentials.uid};
}

}  // namespace browser_provider
