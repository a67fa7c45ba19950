#pragma once
// The file operations of staging, each failing with a sentence that names the file and the system's reason.
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/json/json.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"
#include "tools/stage_runtime_package/staging_failure.hpp"

namespace wayfern::staging {

StagingFailure fileSystemFailure(const std::string& what, const std::filesystem::path& path,
                                 const std::error_code& error);

std::expected<void, StagingFailure> createDirectories(const std::filesystem::path& directory);

// Compact JSON ending in a newline, as a text file does; mode 0644.
std::expected<void, StagingFailure> writeJsonFile(const std::filesystem::path& file, const foundation::Json& value);

// A copy of the file `source` names (a link is followed), mode 0755.
std::expected<void, StagingFailure> installExecutable(const std::filesystem::path& source,
                                                      const std::filesystem::path& destination);

// Copies the folder `source` into `destination`, files 0644; `what` names its entries in failures
// ("resource"). Anything but regular files and folders is refused.
std::expected<void, StagingFailure> copyTree(const std::filesystem::path& source,
                                             const std::filesystem::path& destination, const std::string& what);

std::expected<VadedRuntimeDigest, StagingFailure> digestOf(const std::filesystem::path& file, std::string label);

}  // namespace wayfern::staging
