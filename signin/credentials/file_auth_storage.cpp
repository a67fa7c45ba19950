#include "signin/credentials/file_auth_storage.hpp"

#include <fmt/format.h>

#include <cstring>
#include <system_error>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/text/utf8.hpp"

namespace vaded_login::auth::storage {
namespace {

// auth.json holds one small record; anything near this size is not one.
constexpr std::size_t kAuthFileMaximumBytes = 16 * 1024 * 1024;

}  // namespace

std::string FileAuthStorage::debug_text() const {
  return fmt::format("FileAuthStorage {{ vaded_home: \"{}\" }}", vaded_home_.string());
}

std::expected<std::optional<AuthDotJson>, IoError> FileAuthStorage::load() const {
  auto contents = foundation::readRegularFile(vaded_home_ / "auth.json", kAuthFileMaximumBytes);
  if (!contents) {
    if (contents.error().kind == foundation::FileReadFailure::Kind::notFound) return std::optional<AuthDotJson>();
    return std::unexpected(IoError{IoError::Kind::Other, contents.error().describe()});
  }
  if (!foundation::text::isValidUTF8(contents->bytes)) {
    return std::unexpected(IoError{IoError::Kind::InvalidData, "stream did not contain valid UTF-8"});
  }
  auto record = read_auth_dot_json(contents->bytes);
  if (!record) return std::unexpected(IoError{IoError::Kind::InvalidData, record.error().message});
  return std::optional(std::move(*record));
}

std::expected<void, IoError> FileAuthStorage::save(const AuthDotJson& record) const {
  const std::filesystem::path file = vaded_home_ / "auth.json";
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return std::unexpected(IoError{IoError::Kind::Other, error.message()});
  auto written = foundation::writeFileAtomically(file, write_auth_dot_json_indented(record), {.mode = 0600});
  if (!written) return std::unexpected(IoError{IoError::Kind::Other, written.error().describe()});
  return {};
}

std::expected<bool, IoError> FileAuthStorage::delete_record() const { return delete_file_if_exists(vaded_home_); }

}  // namespace vaded_login::auth::storage
