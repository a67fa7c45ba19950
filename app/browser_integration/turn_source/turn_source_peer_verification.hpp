#pragma once
// Proves, before a byte is read, that the client at the other end of a turn-source connection runs as
// this user and is our browser program provider, with the hardened runtime: its credentials from the
// socket, and its running executable judged by the signed manifest of our executables wherever the file
// lies (the prepared copy under the data directory included). What this proves on Linux, and what it does
// not, is said in libs/code_identity/peer_identity_check.hpp.
#include <expected>
#include <string_view>

#include "app/browser_integration/turn_source/browser_turn_source_values.hpp"

namespace wayfern {

class ExecutableIdentityCheck;

inline constexpr std::string_view kBrowserProgramProviderIdentifier = "ai.corvane.talvo.browser-program-provider";

// `peerIdentity` for no credentials, another user or a peer gone during the check; `peerSignature` with
// the failing status for an executable that is unreadable, unlisted or differs from the manifest;
// `peerHardenedRuntime` for a listed executable without the flag, a traced peer or one whose loader was
// told to run other code.
std::expected<void, BrowserTurnSourceFailure> verifyTurnSourcePeer(const ExecutableIdentityCheck& check, int socket);

}  // namespace wayfern
