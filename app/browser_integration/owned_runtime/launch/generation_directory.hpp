#pragma once
// The generation directory's file-system steps: made with a random "lc." name, and removed only while it
// is still the directory made.
#include <expected>
#include <filesystem>

#include "app/browser_integration/owned_runtime/launch/file_identity.hpp"

namespace wayfern {

// A new directory of mode 0700 in `parent` named "lc." and 8 random characters of [0-9A-Za-z] (glibc's
// mkdtemp would replace only six), tried again on a name taken; the system error number when none
// could be made.
std::expected<std::filesystem::path, int> makeGenerationDirectory(const std::filesystem::path& parent);

// Whether `path` is, without following a link, a directory of permission bits 0700 owned by the
// effective user with the given identity. Its lstat error number (ENOENT when it is gone) otherwise
// nothing: a directory that does not match gives false.
std::expected<bool, int> isSameGenerationDirectory(const std::filesystem::path& path, FileIdentity identity);

}  // namespace wayfern
