#pragma once
// The file operations the assembly and the installer flow share, each failing with the platform error
// that names what was done to which path.
#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/agent_tools/office_tools/vocabulary/macos_office_tools_failure.hpp"

namespace wayfern {

using OfficeToolsFileStep = std::expected<void, OfficeToolsStepError>;

// "<what> <path>: <system text>".
std::unexpected<OfficeToolsStepError> officeToolsFileError(std::string_view what, const std::filesystem::path& path,
                                                           int errorNumber);
std::unexpected<OfficeToolsStepError> officeToolsFileError(std::string_view what, const std::filesystem::path& path,
                                                           const std::error_code& error);

// A new directory with mode 0755 whatever the umask; with `existingIsFine` one already there is kept.
OfficeToolsFileStep makeOfficeToolsDirectory(const std::filesystem::path& directory, bool existingIsFine);
// Renames `from` to `to`, never replacing anything at `to`.
OfficeToolsFileStep moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace wayfern
