#pragma once
// Who may use the host's socket: only the browser program provider of the same user, one of our signed
// executables. The validator reads the kernel's credentials of the connected socket, then checks the
// running peer (libs/code_identity: its executable against the signed manifest under the provider's
// identifier, no tracer, no loader-injection variable, still the same process once all is read).
//
// The peer failures and their statuses (our own numbers; see CodeSignatureStatus for the manifest's):
//   peerCredentialUnavailable  the credential query's error number, or 100 for a process id of 0 or less
//   peerUserMismatch           the host's and the peer's effective user
//   peerSignatureUnavailable   -4001 the peer ended or its id was reused; -4002 its /proc files unreadable
//   peerRequirementInvalid     the manifest or its signature cannot be read or trusted (-2xxx, -3001..-3005)
//   peerSignatureInvalid       the peer's executable is not the manifest's entry (-3006..-3008)
//   peerHardenedRuntimeMissing the entry lacks the flag, a tracer is attached or the loader was told to inject
// This proves less than a platform signature check: a process of the same user may still write into the
// peer's memory after the check.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <string>

#include "libs/code_identity/executable_identity_check.hpp"
#include "native_host/protocol/bridge_failure.hpp"

namespace native_host {

inline constexpr std::string_view kProviderSigningIdentifier = "ai.corvane.talvo.browser-program-provider";

struct CorvaneZurireviNativeHostBridgePeerIdentity {
  std::int32_t processIdentifier = 0;
  std::uint32_t userIdentifier = 0;
  std::string signingIdentifier;
  std::string signingTeamIdentifier;
  friend bool operator==(const CorvaneZurireviNativeHostBridgePeerIdentity&,
                         const CorvaneZurireviNativeHostBridgePeerIdentity&) = default;
};

class CorvaneZurireviNativeHostPeerTrustValidating {
 public:
  virtual ~CorvaneZurireviNativeHostPeerTrustValidating() = default;
  // Exchanges nothing on the socket and never closes it.
  virtual std::expected<CorvaneZurireviNativeHostBridgePeerIdentity, CorvaneZurireviNativeHostBridgeFailure>
  validatePeer(int socket) const = 0;
};

class CorvaneZurireviNativeHostPeerTrustValidator final : public CorvaneZurireviNativeHostPeerTrustValidating {
 public:
  // The expected team is the signing key's: the manifest is trusted only when it names that team.
  CorvaneZurireviNativeHostPeerTrustValidator(wayfern::ExecutableIdentityCheck check,
                                              std::string expectedSigningIdentifier,
                                              std::string expectedSigningTeamIdentifier);

  std::expected<CorvaneZurireviNativeHostBridgePeerIdentity, CorvaneZurireviNativeHostBridgeFailure> validatePeer(
      int socket) const override;

 private:
  wayfern::ExecutableIdentityCheck check_;
  std::string expectedSigningIdentifier_;
  std::string expectedSigningTeamIdentifier_;
};

}  // namespace native_host
