#include "signin/secrets/age_passphrase_encryption.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/text/base64.hpp"

namespace vaded_secrets {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kAgeIntro = "age-encryption.org/v1\n";
constexpr std::string_view kScryptLabel = "age-encryption.org/v1/scrypt";
constexpr std::size_t kAgeChunkSize = 64 * 1024;
constexpr std::size_t kAgeTagSize = 16;
constexpr std::size_t kAgeFileKeySize = 16;

// Overwrites key material before its memory goes back.
struct ScrubbedBytes {
  Bytes bytes;
  explicit ScrubbedBytes(std::size_t size) : bytes(size) {}
  ~ScrubbedBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
  ScrubbedBytes(const ScrubbedBytes&) = delete;
  ScrubbedBytes& operator=(const ScrubbedBytes&) = delete;
  std::uint8_t* data() { return bytes.data(); }
  std::size_t size() const { return bytes.size(); }
};

std::string ageBase64(const std::uint8_t* bytes, std::size_t size) {
  std::string text = foundation::base64Encode(std::span<const std::uint8_t>(bytes, size));
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

// Unpadded standard base64 of exactly `size` bytes.
std::optional<Bytes> ageBase64Decode(std::string_view text, std::size_t size) {
  if (text.find('=') != std::string_view::npos) return std::nullopt;
  std::string padded(text);
  while (padded.size() % 4 != 0) padded.push_back('=');
  auto decoded = foundation::base64Decode(padded);
  if (!decoded || decoded->size() != size) return std::nullopt;
  return Bytes(decoded->begin(), decoded->end());
}

bool hkdfSha256(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* salt, std::size_t saltSize,
                std::string_view info, std::uint8_t* out, std::size_t outSize) {
  std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
  if (!kdf) return false;
  std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
  char digest[] = "SHA256";
  std::string infoText(info);
  std::array<OSSL_PARAM, 5> params{};
  std::size_t count = 0;
  params[count++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
  params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(key), keySize);
  if (saltSize > 0) {
    params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt), saltSize);
  }
  params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoText.data(), infoText.size());
  params[count] = OSSL_PARAM_construct_end();
  return context && EVP_KDF_derive(context.get(), out, outSize, params.data()) == 1;
}

bool hmacSha256(const std::uint8_t* key, std::size_t keySize, std::string_view data, std::uint8_t* out) {
  std::size_t length = 0;
  return EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key, keySize,
                   reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, 32, &length) != nullptr &&
         length == 32;
}

// ChaCha20-Poly1305 of one message: the ciphertext with its tag appended, or the plaintext after the tag
// checked; nothing when the tag does not match.
std::optional<Bytes> chachaPoly(bool encrypt, const std::uint8_t* key, const std::array<std::uint8_t, 12>& nonce,
                                const std::uint8_t* input, std::size_t inputSize) {
  if (!encrypt && inputSize < kAgeTagSize) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  const std::size_t bodySize = encrypt ? inputSize : inputSize - kAgeTagSize;
  Bytes output(bodySize + (encrypt ? kAgeTagSize : 0));
  int length = 0;
  if (!context || EVP_CipherInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, key, nonce.data(), encrypt ? 1 : 0) != 1) {
    return std::nullopt;
  }
  if (!encrypt && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, kAgeTagSize,
                                      const_cast<std::uint8_t*>(input + bodySize)) != 1) {
    return std::nullopt;
  }
  if (bodySize > 0 && EVP_CipherUpdate(context.get(), output.data(), &length, input, static_cast<int>(bodySize)) != 1) {
    return std::nullopt;
  }
  int finalLength = 0;
  if (EVP_CipherFinal_ex(context.get(), output.data() + length, &finalLength) != 1) return std::nullopt;
  if (encrypt && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, kAgeTagSize, output.data() + bodySize) != 1) {
    return std::nullopt;
  }
  return output;
}

bool scryptKey(std::string_view passphrase, const Bytes& salt, int logN, std::uint8_t* out) {
  std::string labelled(kScryptLabel);
  labelled.append(salt.begin(), salt.end());
  const std::uint64_t n = std::uint64_t{1} << logN;
  const std::uint64_t memory = 128 * 8 * n + 1024 * 1024;
  return EVP_PBE_scrypt(passphrase.data(), passphrase.size(), reinterpret_cast<const unsigned char*>(labelled.data()),
                        labelled.size(), n, 8, 1, memory, out, 32) == 1;
}

std::array<std::uint8_t, 12> streamNonce(std::uint64_t counter, bool last) {
  std::array<std::uint8_t, 12> nonce{};
  for (int index = 10; index >= 3; --index) {
    nonce[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(counter & 0xff);
    counter >>= 8;
  }
  nonce[11] = last ? 1 : 0;
  return nonce;
}

// The line up to its "\n", moving `position` past it.
std::optional<std::string_view> nextLine(std::string_view text, std::size_t& position) {
  const std::size_t end = text.find('\n', position);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = text.substr(position, end - position);
  position = end + 1;
  return line;
}

}  // namespace

std::expected<std::string, std::string> age_encrypt_with_passphrase(std::string_view plaintext,
                                                                    std::string_view passphrase, int scrypt_log_n) {
  ScrubbedBytes fileKey(kAgeFileKeySize);
  Bytes salt(16);
  std::array<std::uint8_t, 16> payloadNonce{};
  if (RAND_bytes(fileKey.data(), static_cast<int>(fileKey.size())) != 1 ||
      RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
      RAND_bytes(payloadNonce.data(), static_cast<int>(payloadNonce.size())) != 1) {
    return std::unexpected("the random source failed");
  }
  ScrubbedBytes wrapKey(32);
  if (!scryptKey(passphrase, salt, scrypt_log_n, wrapKey.data())) return std::unexpected("scrypt failed");
  const auto wrapped = chachaPoly(true, wrapKey.data(), {}, fileKey.data(), fileKey.size());
  if (!wrapped) return std::unexpected("wrapping the file key failed");

  std::string header(kAgeIntro);
  header += "-> scrypt " + ageBase64(salt.data(), salt.size()) + " " + std::to_string(scrypt_log_n) + "\n";
  header += ageBase64(wrapped->data(), wrapped->size()) + "\n---";
  ScrubbedBytes macKey(32);
  std::array<std::uint8_t, 32> mac{};
  if (!hkdfSha256(fileKey.data(), fileKey.size(), nullptr, 0, "header", macKey.data(), macKey.size()) ||
      !hmacSha256(macKey.data(), macKey.size(), header, mac.data())) {
    return std::unexpected("computing the header MAC failed");
  }
  std::string file = header + " " + ageBase64(mac.data(), mac.size()) + "\n";
  file.append(payloadNonce.begin(), payloadNonce.end());

  ScrubbedBytes payloadKey(32);
  if (!hkdfSha256(fileKey.data(), fileKey.size(), payloadNonce.data(), payloadNonce.size(), "payload", payloadKey.data(),
                  payloadKey.size())) {
    return std::unexpected("deriving the payload key failed");
  }
  std::uint64_t counter = 0;
  std::size_t offset = 0;
  do {
    const std::size_t size = std::min(kAgeChunkSize, plaintext.size() - offset);
    const bool last = offset + size == plaintext.size();
    const auto chunk = chachaPoly(true, payloadKey.data(), streamNonce(counter++, last),
                                  reinterpret_cast<const std::uint8_t*>(plaintext.data()) + offset, size);
    if (!chunk) return std::unexpected("encrypting the payload failed");
    file.append(chunk->begin(), chunk->end());
    offset += size;
  } while (offset < plaintext.size());
  return file;
}

std::expected<std::string, std::string> age_decrypt_with_passphrase(std::string_view file, std::string_view passphrase,
                                                                    int maximum_scrypt_log_n) {
  if (!file.starts_with(kAgeIntro)) return std::unexpected("not an age file of version 1");
  std::size_t position = kAgeIntro.size();
  const auto stanza = nextLine(file, position);
  const auto body = nextLine(file, position);
  const std::size_t macLineStart = position;
  const auto macLine = nextLine(file, position);
  if (!stanza || !body || !macLine || !macLine->starts_with("--- ")) return std::unexpected("malformed header");
  if (!stanza->starts_with("-> scrypt ")) return std::unexpected("the file has no single passphrase recipient");
  const std::string_view arguments = stanza->substr(10);
  const std::size_t space = arguments.find(' ');
  if (space == std::string_view::npos) return std::unexpected("malformed scrypt stanza");
  const auto salt = ageBase64Decode(arguments.substr(0, space), 16);
  const std::string_view logNText = arguments.substr(space + 1);
  int logN = 0;
  const auto parsed = std::from_chars(logNText.data(), logNText.data() + logNText.size(), logN);
  if (!salt || parsed.ec != std::errc() || parsed.ptr != logNText.data() + logNText.size() || logNText.starts_with('0') ||
      logN <= 0) {
    return std::unexpected("malformed scrypt stanza");
  }
  if (logN > maximum_scrypt_log_n) return std::unexpected("the scrypt work factor is above the limit");
  const auto wrapped = ageBase64Decode(*body, kAgeFileKeySize + kAgeTagSize);
  const auto mac = ageBase64Decode(macLine->substr(4), 32);
  if (!wrapped || !mac) return std::unexpected("malformed header");

  ScrubbedBytes wrapKey(32);
  if (!scryptKey(passphrase, *salt, logN, wrapKey.data())) return std::unexpected("scrypt failed");
  auto fileKeyBytes = chachaPoly(false, wrapKey.data(), {}, wrapped->data(), wrapped->size());
  if (!fileKeyBytes) return std::unexpected("wrong passphrase");
  ScrubbedBytes fileKey(kAgeFileKeySize);
  std::copy(fileKeyBytes->begin(), fileKeyBytes->end(), fileKey.data());
  OPENSSL_cleanse(fileKeyBytes->data(), fileKeyBytes->size());

  ScrubbedBytes macKey(32);
  std::array<std::uint8_t, 32> expected{};
  const std::string_view macked = file.substr(0, macLineStart + 3);
  if (!hkdfSha256(fileKey.data(), fileKey.size(), nullptr, 0, "header", macKey.data(), macKey.size()) ||
      !hmacSha256(macKey.data(), macKey.size(), macked, expected.data()) ||
      CRYPTO_memcmp(expected.data(), mac->data(), expected.size()) != 0) {
    return std::unexpected("the header MAC does not match");
  }
  if (file.size() - position < 16 + kAgeTagSize) return std::unexpected("the payload is cut short");
  const auto* nonce = reinterpret_cast<const std::uint8_t*>(file.data() + position);
  ScrubbedBytes payloadKey(32);
  if (!hkdfSha256(fileKey.data(), fileKey.size(), nonce, 16, "payload", payloadKey.data(), payloadKey.size())) {
    return std::unexpected("deriving the payload key failed");
  }
  std::string plaintext;
  std::size_t offset = position + 16;
  for (std::uint64_t counter = 0;; ++counter) {
    const std::size_t remaining = file.size() - offset;
    const bool last = remaining <= kAgeChunkSize + kAgeTagSize;
    const std::size_t size = last ? remaining : kAgeChunkSize + kAgeTagSize;
    const auto chunk = chachaPoly(false, payloadKey.data(), streamNonce(counter, last),
                                  reinterpret_cast<const std::uint8_t*>(file.data()) + offset, size);
    if (!chunk || (chunk->empty() && counter > 0)) return std::unexpected("the payload is damaged");
    plaintext.append(chunk->begin(), chunk->end());
    offset += size;
    if (last) return plaintext;
  }
}

}  // namespace vaded_secrets
