#pragma once
// The home directory argument: an absolute path whose last component is exactly "VodiDUD Login".
#include <expected>
#include <filesystem>
#include <string_view>

#include "libs/signin_status/status_record.hpp"

namespace corvane_talvo_vodidud_login {

inline constexpr std::string_view kHomeDirectoryName = "VodiDUD Login";

// The checked path, or "invalidHome".
std::expected<std::filesystem::path, FailureCode> checked_home(std::string_view argument);
// Creates it with its missing parents (0777 before the umask), or "homeUnavailable".
std::expected<void, FailureCode> create_home(const std::filesystem::path& home);

}  // namespace corvane_talvo_vodidud_login
