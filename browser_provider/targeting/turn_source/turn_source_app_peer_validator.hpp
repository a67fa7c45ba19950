#pragma once
// Proves, before a byte is written, that the process at the other end of the turn-source socket is the
// main application of this user: its credentials from the socket, then its running executable listed in
// the signed manifest of our executables as "ai.corvane.talvo" with the hardened flag. What this proves
// on Linux, and what it does not, is said in libs/code_identity/peer_identity_check.hpp.
#include <expected>
#include <memory>
#include <string_view>

#include "browser_provider/targeting/turn_source/browser_turn_source_context_client_failure.hpp"

namespace wayfern {
class ExecutableIdentityCheck;
}

namespace browser_provider {

inline constexpr std::string_view kMainApplicationSigningIdentifier = "ai.corvane.talvo";

class BrowserTurnSourceAppPeerValidating {
 public:
  virtual ~BrowserTurnSourceAppPeerValidating() = default;
  // Neither reads from nor writes to the socket.
  virtual std::expected<void, BrowserTurnSourceContextClientFailure> validate(int socket) const = 0;
};

class BrowserTurnSourceAppPeerValidator final : public BrowserTurnSourceAppPeerValidating {
 public:
  explicit BrowserTurnSourceAppPeerValidator(std::shared_ptr<const wayfern::ExecutableIdentityCheck> check)
      : check_(std::move(check)) {}

  // `appPeerIdentityInvalid` for no credentials, no positive process id, another user (judged before any
  // file of the peer is read) or a peer gone during the check; `appPeerSignatureInvalid` with the
  // refusal's status for an executable that is unreadable, unlisted or differs from the manifest;
  // `appPeerHardenedRuntimeMissing` for a listing without the flag, a traced peer or a loader injection.
  std::expected<void, BrowserTurnSourceContextClientFailure> validate(int socket) const override;

 private:
  std::shared_ptr<const wayfern::ExecutableIdentityCheck> check_;
};

}  // namespace browser_provider
