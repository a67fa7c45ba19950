#include "signin/secrets/local_secrets_backend.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <fmt/format.h>

#include <array>
#include <mutex>
#include <system_error>

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/utf8.hpp"
#include "signin/http/log_event.hpp"

namespace vaded_secrets {
namespace {

constexpr std::string_view kPassphraseService = "vaded";
// A secrets file is small; anything near this is not one.
constexpr std::size_t kSecretsFileMaximumBytes = 64 * 1024 * 1024;

// Zeroes the passphrase copy it owns when it goes.
struct ScrubbedText {
  std::string text;
  ~ScrubbedText() { OPENSSL_cleanse(text.data(), text.size()); }
};

struct CachedMcpSecrets {
  std::filesystem::path path;
  std::shared_ptr<const SecretsFile> file;
  foundation::Sha256Digest file_digest;
  foundation::Sha256Digest passphrase_digest;
};

std::mutex mcpOauthCacheMutex;
std::optional<CachedMcpSecrets>& mcpOauthCache() {
  static std::optional<CachedMcpSecrets> cache;
  return cache;
}

std::string_view secretsFileName(SecretsFileKind kind) {
  switch (kind) {
    case SecretsFileKind::Local: return "local.age";
    case SecretsFileKind::VadedAuth: return "vaded_auth.age";
    case SecretsFileKind::McpOauth: return "mcp_oauth.age";
    case SecretsFileKind::GatewayOauth: return "gateway_oauth.age";
  }
  return "local.age";
}

std::string displayPath(const std::filesystem::path& path) { return foundation::text::replacingInvalidUTF8(path.string()); }

std::string serializeSecretsFile(const SecretsFile& file) {
  foundation::JsonObject secrets;
  for (const auto& [key, value] : file.secrets) secrets.emplace(key, foundation::Json(value));
  return fmt::format("{{\"version\":{},\"secrets\":{}}}", file.version,
                     foundation::writeJson(foundation::Json(std::move(secrets))).value_or("{}"));
}

std::expected<SecretsFile, std::string> parseSecretsFile(std::string_view text) {
  auto json = foundation::readJson(text);
  if (!json) return std::unexpected(std::string(foundation::describe(json.error())));
  const auto* object = json->ifObject();
  if (!object) return std::unexpected("expected struct SecretsFile");
  const foundation::Json* version = foundation::findMember(*object, "version");
  const foundation::Json* secrets = foundation::findMember(*object, "secrets");
  if (!version) return std::unexpected("missing field `version`");
  if (!secrets) return std::unexpected("missing field `secrets`");
  const std::int64_t* number = version->ifInteger();
  if (!number || *number < 0 || *number > 255) return std::unexpected("invalid value for `version`, expected u8");
  const auto* members = secrets->ifObject();
  if (!members) return std::unexpected("invalid type for `secrets`, expected a map");
  SecretsFile file;
  file.version = static_cast<std::uint8_t>(*number);
  for (const auto& [key, value] : *members) {
    const std::string* secret = value.ifString();
    if (!secret) return std::unexpected("invalid type for a secret value, expected a string");
    file.secrets.emplace(key, *secret);
  }
  return file;
}

std::optional<SecretListEntry> entryOfKey(std::string_view key) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t slash = key.find('/', start);
    parts.push_back(key.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.size() == 3 && parts[0] == "env") {
    auto name = SecretName::create(parts[2]);
    auto scope = environment_scope(parts[1]);
    if (name && scope) return SecretListEntry{std::move(*scope), std::move(*name)};
  } else if (parts.size() == 2 && parts[0] == "global") {
    if (auto name = SecretName::create(parts[1])) return SecretListEntry{GlobalScope{}, std::move(*name)};
  }
  return std::nullopt;
}

SecretsError atomicWriteError(const foundation::AtomicWriteFailure& failure, const std::filesystem::path& path) {
  using Stage = foundation::AtomicWriteFailure::Stage;
  const std::string where = displayPath(path);
  switch (failure.stage) {
    case Stage::temporaryFileCreationFailed:
      return {"failed to create temp secrets file at " + where, failure.describe()};
    case Stage::temporaryFileWriteFailed: return {"failed to write temp secrets file at " + where, failure.describe()};
    case Stage::temporaryFileSyncFailed: return {"failed to sync temp secrets file at " + where, failure.describe()};
    default: return {"failed to atomically replace secrets file at " + where, failure.describe()};
  }
}

}  // namespace

std::string compute_keyring_account(const std::filesystem::path& vaded_home, SecretsFileKind kind) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(vaded_home, error);
  if (error) canonical = vaded_home;
  std::string account =
      "secrets|" + foundation::sha256Hex(foundation::text::replacingInvalidUTF8(canonical.string())).substr(0, 16);
  if (kind == SecretsFileKind::GatewayOauth) account += "|gateway-oauth";
  return account;
}

LocalSecretsBackend::LocalSecretsBackend(std::filesystem::path vaded_home,
                                         std::shared_ptr<const vaded_keyring_store::KeyringStore> keyring_store,
                                         SecretsFileKind kind, int scrypt_log_n)
    : vaded_home_(std::move(vaded_home)), keyring_store_(std::move(keyring_store)), kind_(kind), scrypt_log_n_(scrypt_log_n) {}

std::filesystem::path LocalSecretsBackend::secrets_path() const {
  return vaded_home_ / "secrets" / secretsFileName(kind_);
}

std::expected<std::string, SecretsError> LocalSecretsBackend::load_or_create_passphrase() const {
  const std::string account = compute_keyring_account(vaded_home_, kind_);
  auto stored = keyring_store_->load(kPassphraseService, account);
  if (!stored) return std::unexpected(SecretsError{"failed to load secrets key from keyring for " + account, stored.error().text()});
  if (*stored) return std::move(**stored);
  std::array<std::uint8_t, 32> raw{};
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
    return std::unexpected(SecretsError{"failed to generate random secrets key", "the random source failed"});
  }
  std::string passphrase = foundation::base64Encode(std::span<const std::uint8_t>(raw));
  OPENSSL_cleanse(raw.data(), raw.size());
  if (auto saved = keyring_store_->save(kPassphraseService, account, passphrase); !saved) {
    OPENSSL_cleanse(passphrase.data(), passphrase.size());
    return std::unexpected(SecretsError{"failed to persist secrets key in keyring", saved.error().text()});
  }
  return passphrase;
}

std::expected<SecretsFile, SecretsError> LocalSecretsBackend::load_file() const {
  const std::filesystem::path path = secrets_path();
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)) || error) return SecretsFile{};
  auto contents = foundation::readRegularFile(path, kSecretsFileMaximumBytes);
  if (!contents) {
    return std::unexpected(SecretsError{"failed to read secrets file at " + displayPath(path), contents.error().describe()});
  }
  auto passphrase = load_or_create_passphrase();
  if (!passphrase) return std::unexpected(std::move(passphrase).error());
  const ScrubbedText secret{std::move(*passphrase)};

  std::unique_lock<std::mutex> cacheLock;
  foundation::Sha256Digest fileDigest{};
  foundation::Sha256Digest passphraseDigest{};
  if (kind_ == SecretsFileKind::McpOauth) {
    fileDigest = foundation::sha256(contents->bytes);
    passphraseDigest = foundation::sha256(secret.text);
    cacheLock = std::unique_lock(mcpOauthCacheMutex);
    const auto& cached = mcpOauthCache();
    if (cached && cached->path == path && cached->file_digest == fileDigest &&
        cached->passphrase_digest == passphraseDigest) {
      return *cached->file;
    }
  }
  auto plaintext = age_decrypt_with_passphrase(contents->bytes, secret.text, scrypt_log_n_ + 4);
  if (!plaintext) return std::unexpected(SecretsError{"failed to decrypt secrets file", plaintext.error()});
  const ScrubbedText decrypted{std::move(*plaintext)};
  auto file = parseSecretsFile(decrypted.text);
  if (!file) {
    return std::unexpected(SecretsError{"failed to deserialize decrypted secrets file at " + displayPath(path), file.error()});
  }
  if (file->version == 0) file->version = 1;
  if (file->version > 1) {
    return std::unexpected(
        SecretsError{fmt::format("secrets file version {} is newer than supported version {}", file->version, 1), std::nullopt});
  }
  if (kind_ == SecretsFileKind::McpOauth) {
    mcpOauthCache() = CachedMcpSecrets{path, std::make_shared<const SecretsFile>(*file), fileDigest, passphraseDigest};
  }
  return std::move(*file);
}

std::expected<void, SecretsError> LocalSecretsBackend::save_file(const SecretsFile& file) const {
  const std::filesystem::path path = secrets_path();
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) {
    return std::unexpected(SecretsError{"failed to create secrets dir " + displayPath(path.parent_path()), error.message()});
  }
  auto passphrase = load_or_create_passphrase();
  if (!passphrase) return std::unexpected(std::move(passphrase).error());
  const ScrubbedText secret{std::move(*passphrase)};
  const ScrubbedText plaintext{serializeSecretsFile(file)};
  auto encrypted = age_encrypt_with_passphrase(plaintext.text, secret.text, scrypt_log_n_);
  if (!encrypted) return std::unexpected(SecretsError{"failed to encrypt secrets file", encrypted.error()});
  if (auto written = foundation::writeFileAtomically(path, *encrypted, {.mode = 0600}); !written) {
    return std::unexpected(atomicWriteError(written.error(), path));
  }
  if (kind_ == SecretsFileKind::McpOauth) {
    const std::lock_guard lock(mcpOauthCacheMutex);
    if (mcpOauthCache() && mcpOauthCache()->path == path) mcpOauthCache().reset();
  }
  return {};
}

std::expected<std::optional<std::string>, SecretsError> LocalSecretsBackend::get(const SecretScope& scope,
                                                                                 const SecretName& name) const {
  auto file = load_file();
  if (!file) return std::unexpected(std::move(file).error());
  const auto found = file->secrets.find(canonical_key(scope, name));
  if (found == file->secrets.end()) return std::optional<std::string>();
  return std::optional(found->second);
}

std::expected<void, SecretsError> LocalSecretsBackend::set(const SecretScope& scope, const SecretName& name,
                                                           const std::string& value) const {
  if (value.empty()) return std::unexpected(SecretsError{"secret value must not be empty", std::nullopt});
  auto file = load_file();
  if (!file) return std::unexpected(std::move(file).error());
  file->secrets.insert_or_assign(canonical_key(scope, name), value);
  return save_file(*file);
}

std::expected<bool, SecretsError> LocalSecretsBackend::delete_secret(const SecretScope& scope,
                                                                     const SecretName& name) const {
  auto file = load_file();
  if (!file) return std::unexpected(std::move(file).error());
  if (file->secrets.erase(canonical_key(scope, name)) == 0) return false;
  if (auto saved = save_file(*file); !saved) return std::unexpected(std::move(saved).error());
  return true;
}

std::expected<std::vector<SecretListEntry>, SecretsError> LocalSecretsBackend::list(
    const std::optional<SecretScope>& filter) const {
  auto file = load_file();
  if (!file) return std::unexpected(std::move(file).error());
  std::vector<SecretListEntry> entries;
  for (const auto& [key, value] : file->secrets) {
    auto entry = entryOfKey(key);
    if (!entry) {
      vaded_http_client::write_log_event(vaded_http_client::LogEvent{
          vaded_http_client::LogLevel::warn, "vaded_secrets::local", "skipping invalid canonical secret key: " + key, {}});
      continue;
    }
    if (!filter || entry->scope == *filter) entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace vaded_secrets
