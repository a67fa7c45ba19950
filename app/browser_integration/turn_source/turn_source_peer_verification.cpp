#include "app/browser_integration/turn_source/turn_source_peer_verification.hpp"

#include <charconv>
#include <cstdint>
#include <string>

#include "libs/code_identity/peer_identity_check.hpp"

namespace wayfern {
namespace {

// The status a refusal's reason ends with ("validation-status=-3008" gives -3008).
std::int32_t statusOf(const ExecutableIdentityRefusal& refusal) {
  const auto separator = refusal.reason.rfind('=');
  std::int32_t status = 0;
  if (separator != std::string::npos) {
    const auto* begin = refusal.reason.data() + separator + 1;
    std::from_chars(begin, refusal.reason.data() + refusal.reason.size(), status);
  }
  return status;
}

}  // namespace

std::expected<void, BrowserTurnSourceFailure> verifyTurnSourcePeer(const ExecutableIdentityCheck& check, int socket) {
  const auto verified = verifySocketPeer(check, socket, "browser program provider", kBrowserProgramProviderIdentifier);
  if (verified) return {};
  const auto& refusal = verified.error();
  switch (refusal.problem) {
    case PeerIdentityProblem::credentialsUnavailable:
    case PeerIdentityProblem::otherUser:
    case PeerIdentityProblem::processUnavailable:
      return std::unexpected(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::peerIdentity));
    case PeerIdentityProblem::processUnreadable:
      return std::unexpected(
          BrowserTurnSourceFailure::signature(static_cast<std::int32_t>(CodeSignatureStatus::executableUnreadable)));
    case PeerIdentityProblem::traced:
    case PeerIdentityProblem::loaderInjection:
      return std::unexpected(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::peerHardenedRuntime));
    case PeerIdentityProblem::executableRefused:
      break;
  }
  if (refusal.executable && refusal.executable->kind == ExecutableIdentityRefusal::Kind::hardenedRuntimeMissing) {
    return std::unexpected(BrowserTurnSourceFailure::of(BrowserTurnSourceFailureCase::peerHardenedRuntime));
  }
  return std::unexpected(BrowserTurnSourceFailure::signature(refusal.executable ? statusOf(*refusal.executable) : 0));
}

}  // namespace wayfern
