#pragma once
// The SHA-256 digest of a file on disk, read in 1 MiB chunks so that only one chunk is ever held.
#include <expected>
#include <filesystem>
#include <string>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"

namespace wayfern {

// `label` is the relative path or name under which a failure reports the file: a file that cannot
// be opened or read (a directory, say) fails with packageFileReadFailed(label, system error text).
std::expected<VadedRuntimeDigest, VadedAppServerFailure> fileSHA256HexDigest(const std::filesystem::path& file,
                                                                             std::string label);

}  // namespace wayfern
