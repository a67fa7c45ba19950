#pragma once
// Makes the owned browser's Stop hook trusted by the agent runtime: finds exactly that hook in the
// runtime's hook list and, when it is not trusted yet, records its current hash as the trusted hash in
// the user's configuration layer with one versioned batch write, then lists the hooks again to confirm.
// At most four requests, one after the other: "hooks/list", and only for a write "config/read",
// "config/batchWrite" and "hooks/list". What was written stays, whatever the confirmation says.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <string_view>

#include "app/browser_integration/owned_runtime/stop_hook/macos_owned_browser_hook_trust_failure.hpp"

namespace wayfern {

class MacOSVadedAppServerClient;

namespace MacOSOwnedBrowserHookTrust {

// `runtimeHome`: the agent runtime's home directory, sent as the hook listing's working directory.
// `stopHookCommand`: the exact command text the launch's configuration override gives the hook.
boost::asio::awaitable<std::expected<void, MacOSOwnedBrowserHookTrustFailure>> ensureStopHookTrusted(
    MacOSVadedAppServerClient& client, std::filesystem::path runtimeHome, std::string stopHookCommand);

// The configuration key path of a hook's trusted hash: "hooks.state." + the key as a JSON string
// ("/" unescaped) + ".trusted_hash", so a key holding dots stays one segment.
std::expected<std::string, MacOSOwnedBrowserHookTrustFailure> trustedHashKeyPath(std::string_view hookKey);

}  // namespace MacOSOwnedBrowserHookTrust
}  // namespace wayfern
