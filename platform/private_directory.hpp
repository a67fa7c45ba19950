#pragma once
// Directories that only this user may use: created with mode 0700 and checked before they are trusted.
#include <expected>
#include <filesystem>

#include "platform/location_failure.hpp"

namespace platform {

// Trusts the directory only when it is a real directory (not a symbolic link), owned by the effective
// user, with mode exactly 0700.
std::expected<void, LocationFailure> verifyPrivateDirectory(const std::filesystem::path& directory);

// Creates the directory with mode 0700 when it is missing (its parent must exist), then verifies it.
// An existing directory is never repaired: a wrong owner or mode is a failure.
std::expected<void, LocationFailure> ensurePrivateDirectory(const std::filesystem::path& directory);

// Creates the missing directories of the path, each with mode 0700; existing ones are left as they are.
std::expected<void, LocationFailure> createMissingDirectories(const std::filesystem::path& directory);

}  // namespace platform
