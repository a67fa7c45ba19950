#include "signin/program/home_directory.hpp"

#include <system_error>

#include "foundation/text/utf8.hpp"

namespace corvane_talvo_vodidud_login {

std::expected<std::filesystem::path, FailureCode> checked_home(std::string_view argument) {
  if (argument.empty() || !argument.starts_with('/') || !foundation::text::isValidUTF8(argument)) {
    return std::unexpected(FailureCode::invalidHome);
  }
  std::filesystem::path home(argument);
  // A trailing "/" leaves an empty last component; the one before it counts.
  const std::filesystem::path last = home.has_filename() ? home.filename() : home.parent_path().filename();
  if (last != kHomeDirectoryName) return std::unexpected(FailureCode::invalidHome);
  return home;
}

std::expected<void, FailureCode> create_home(const std::filesystem::path& home) {
  std::error_code error;
  std::filesystem::create_directories(home, error);
  if (error || !std::filesystem::is_directory(home, error)) return std::unexpected(FailureCode::homeUnavailable);
  return {};
}

}  // namespace corvane_talvo_vodidud_login
