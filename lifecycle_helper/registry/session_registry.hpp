#pragma once
// The session registry a Stop hook reads to find its session's serving helper: R/sessions/<name>.json
// names the socket R/s-<UUID>.sock. The helper only reads it, and refuses a tree that breaks a rule
// instead of repairing it.
#include <optional>
#include <string>
#include <string_view>

#include "libs/lifecycle_protocol/lifecycle_failure.hpp"

namespace lifecycle_helper {

// The descriptor file name of a session: base64url without padding of SHA-256 of the id's bytes, ".json".
std::string sessionDescriptorName(std::string_view sessionId);

// Admits an open directory that is ours with permission bits exactly 0700.
lifecycle_protocol::Result<void> checkRegistryDirectory(int directory);

// The serving helper's socket path for the session, or nothing when the registry has no descriptor for
// it. `root` is the --root text; the socket path must be built from that very text. Failures carry the
// registry's codes; a descriptor that is no JSON text or does not decode passes its error through.
lifecycle_protocol::Decoded<std::optional<std::string>> findSessionEndpoint(std::string_view root,
                                                                            std::string_view generation,
                                                                            std::string_view sessionId);

}  // namespace lifecycle_helper
