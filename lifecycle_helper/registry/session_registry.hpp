#pragma once
// The session registry a Stop hook reads to find its session's serving helper: R/sessions/<name>.json
// names the socket R/s-<UUID>.sock. The helper only reads it, and refuses a tree that breaks a rule
// instead of repairing it.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern::lifecycle {

// The failure code of a refused registry (registryRootUnavailable ... descriptorSocketInvalid), or
// "invalidOrFailed" for a descriptor that is not JSON text or does not decode.
struct RegistryFailure {
  std::string code;
  friend bool operator==(const RegistryFailure&, const RegistryFailure&) = default;
};

// The descriptor file name of a session: base64url without padding of SHA-256 of the id's bytes, ".json".
std::string sessionDescriptorName(std::string_view sessionId);

// Admits an open directory that is ours with permission bits exactly 0700.
std::expected<void, RegistryFailure> checkRegistryDirectory(int directory);

// The serving helper's socket path for the session, or nothing when the registry has no descriptor for
// it. `root` is the --root text; the socket path must be built from that very text.
std::expected<std::optional<std::string>, RegistryFailure> findSessionEndpoint(std::string_view root,
                                                                               std::string_view generation,
                                                                               std::string_view sessionId);

}  // namespace wayfern::lifecycle
