#pragma once
// The development key pair that signs the staged runtime package. It is made once per build tree and
// kept there, never in the source tree: the file holds the 32-byte private key followed by the
// 32-byte public key, mode 0600, in a directory of mode 0700.
#include <expected>
#include <filesystem>

#include "libs/code_identity/code_signing_key.hpp"
#include "tools/stage_runtime_package/staging_failure.hpp"

namespace wayfern::staging {

// The pair in `file`, made first when there is none. An existing file is used only when it is a
// regular file of the current user with mode 0600 holding a matching pair; otherwise staging stops
// and says how to fix it, so a key others could read never signs anything.
std::expected<CodeSigningKeyPair, StagingFailure> loadOrCreateSigningKey(const std::filesystem::path& file);

}  // namespace wayfern::staging
