#include "libs/code_identity/code_signing_key.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cctype>
#include <memory>

#include "foundation/crypto/sha256.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kTeamIdentifierLength = 10;

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// The step and the oldest queued library error; the queue is emptied so later calls start clean.
CodeSigningFailure failure(std::string step) {
  const unsigned long error = ERR_get_error();
  ERR_clear_error();
  if (error == 0) return {std::move(step)};
  char text[256];
  ERR_error_string_n(error, text, sizeof text);
  return {std::move(step) + ": " + text};
}

std::expected<std::vector<std::uint8_t>, CodeSigningFailure> rawKey(EVP_PKEY* key, bool isPrivate) {
  std::vector<std::uint8_t> bytes(kCodeSigningKeySize);
  std::size_t length = bytes.size();
  const int result = isPrivate ? EVP_PKEY_get_raw_private_key(key, bytes.data(), &length)
                               : EVP_PKEY_get_raw_public_key(key, bytes.data(), &length);
  if (result != 1 || length != kCodeSigningKeySize) return std::unexpected(failure("reading the raw Ed25519 key"));
  return bytes;
}

}  // namespace

std::expected<CodeSigningKeyPair, CodeSigningFailure> generateCodeSigningKeyPair() {
  const std::unique_ptr<EVP_PKEY_CTX, ContextDeleter> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  EVP_PKEY* generated = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &generated) != 1) {
    return std::unexpected(failure("generating an Ed25519 key pair"));
  }
  const Key key(generated);
  auto privateKey = rawKey(key.get(), true);
  if (!privateKey) return std::unexpected(privateKey.error());
  auto publicKey = rawKey(key.get(), false);
  if (!publicKey) return std::unexpected(publicKey.error());
  return CodeSigningKeyPair{std::move(*privateKey), std::move(*publicKey)};
}

std::expected<std::vector<std::uint8_t>, CodeSigningFailure> signWithCodeSigningKey(
    std::span<const std::uint8_t> privateKey, std::string_view message) {
  if (privateKey.size() != kCodeSigningKeySize) {
    return std::unexpected(CodeSigningFailure{"an Ed25519 private key has 32 bytes, this one has " +
                                                 std::to_string(privateKey.size())});
  }
  const Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size()));
  const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  std::vector<std::uint8_t> signature(kCodeSigningSignatureSize);
  std::size_t length = signature.size();
  if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
      length != kCodeSigningSignatureSize) {
    return std::unexpected(failure("signing with the Ed25519 key"));
  }
  return signature;
}

bool isValidCodeSigningSignature(std::span<const std::uint8_t> publicKey, std::string_view message,
                                 std::span<const std::uint8_t> signature) {
  if (publicKey.size() != kCodeSigningKeySize || signature.size() != kCodeSigningSignatureSize) return false;
  const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
  const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  const bool valid = key && context &&
                     EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                     EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                                      reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  ERR_clear_error();
  return valid;
}

std::string codeSigningTeamIdentifier(std::span<const std::uint8_t> publicKey) {
  std::string team = foundation::sha256Hex(publicKey).substr(0, kTeamIdentifierLength);
  for (char& character : team) character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  return team;
}

}  // namespace wayfern
