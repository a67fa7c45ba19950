#pragma once
// Admits the process at the other end of a connected lifecycle socket, in this order (the first failing
// step decides): its credentials (same effective user, a process id above 0: else
// "peerCredentialsInvalid"); the code identities of this process and then of the peer
// (code_identity.hpp); this process carrying the helper's own identifier and the peer the expected one
// ("peerIdentifierMismatch"); then the trust rule.
// - adhoc: both are ad hoc and hardened and their executables' digests are equal, that is the very same
//   build ("peerAdhocHashMismatch").
// - signed: both have the same non-empty team, hardened and not ad hoc ("peerReleaseIdentityMismatch"),
//   and both executables pass the manifest's signed entry for their identifier under the built-in key,
//   this process first ("peerRequirementMismatch"). The team trusted is whatever team signed the helper.
// A failing validation leaves the socket open; the caller closes it.
#include <optional>
#include <string_view>

#include "libs/code_identity/executable_identity_check.hpp"
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"
#include "lifecycle_helper/configuration/configuration.hpp"
#include "lifecycle_helper/sockets/code_identity.hpp"

namespace lifecycle_helper {

// The modes validate their peers through this, so that a mode can be run against a validator of its own.
class PeerValidation {
 public:
  virtual ~PeerValidation() = default;
  // `expectedIdentifier`: the helper's own for another helper instance, the application's for the
  // process-lifecycle service.
  virtual lifecycle_protocol::Result<void> validatePeer(int socket, std::string_view expectedIdentifier) const = 0;
};

class CodeIdentityPeerValidation final : public PeerValidation {
 public:
  CodeIdentityPeerValidation(TrustMode trust, CodeIdentitySource source);
  lifecycle_protocol::Result<void> validatePeer(int socket, std::string_view expectedIdentifier) const override;

 private:
  TrustMode trust_;
  CodeIdentitySource source_;
  // The signed rule's requirement: the manifest's entries under the built-in key; none outside a package.
  std::optional<wayfern::ExecutableIdentityCheck> requirement_;
};

}  // namespace lifecycle_helper
