#pragma once
// The record as indented JSON in <home>/auth.json. A save writes a 0600 temporary file and renames it
// over the old one, so a crash never leaves half a file and the tokens are never readable by others.
#include "signin/credentials/auth_storage.hpp"

namespace vaded_login::auth::storage {

class FileAuthStorage final : public AuthStorageBackend {
 public:
  explicit FileAuthStorage(std::filesystem::path vaded_home) : vaded_home_(std::move(vaded_home)) {}

  std::string debug_text() const override;
  std::expected<std::optional<AuthDotJson>, IoError> load() const override;
  std::expected<void, IoError> save(const AuthDotJson& record) const override;
  std::expected<bool, IoError> delete_record() const override;

 private:
  std::filesystem::path vaded_home_;
};

}  // namespace vaded_login::auth::storage
