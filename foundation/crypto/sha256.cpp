#include "foundation/crypto/sha256.hpp"

#include "foundation/contract/contract_violation.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/text/errno_text.hpp"
#include "foundation/text/hex_digit.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <tuple>
#include <system_error>

namespace foundation {
namespace {

// Small enough to stay below the allocator's mapping threshold: a larger buffer freed on a worker
// thread left its arena that much larger, resident, for the rest of the process.
constexpr std::size_t kFileChunkSize = 65'536;

// SHA-256 is built into every OpenSSL 3; these calls fail only when memory runs out, which the
// callers could not handle any better.
void require(bool succeeded, const char* step) {
  if (succeeded) return;
  contractViolation(std::string("OpenSSL SHA-256 ") + step + " failed");
}


// Fetched once: passing EVP_sha256() makes OpenSSL 3 look the algorithm up again at every
// initialisation, which costs more than hashing a small text.
const EVP_MD* sha256Algorithm() {
  static const EVP_MD* const algorithm = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    require(fetched != nullptr, "algorithm fetch");
    return fetched;
  }();
  return algorithm;
}

Sha256Digest oneShotDigest(const void* bytes, std::size_t size) {
  Sha256Digest digest{};
  unsigned int length = 0;
  require(EVP_Digest(bytes, size, digest.data(), &length, sha256Algorithm(), nullptr) == 1 && length == digest.size(),
          "digest");
  return digest;
}

int openForReading(const std::filesystem::path& path) {
  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

void Sha256::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  require(context_ != nullptr, "context allocation");
  require(EVP_DigestInit_ex(context_.get(), sha256Algorithm(), nullptr) == 1, "initialisation");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  require(EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) == 1, "update");
}

void Sha256::update(std::string_view bytes) {
  require(EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) == 1, "update");
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  require(EVP_DigestFinal_ex(context_.get(), digest.data(), &length) == 1 && length == digest.size(), "finish");
  require(EVP_DigestInit_ex(context_.get(), sha256Algorithm(), nullptr) == 1, "initialisation");
  return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) { return oneShotDigest(bytes.data(), bytes.size()); }

Sha256Digest sha256(std::string_view bytes) { return oneShotDigest(bytes.data(), bytes.size()); }

std::string lowercaseHex(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) { return lowercaseHex(sha256(bytes)); }

std::string sha256Hex(std::string_view bytes) { return lowercaseHex(sha256(bytes)); }

bool isSha256Hex(std::string_view text) {
  return text.size() == 2 * std::tuple_size_v<Sha256Digest> && std::ranges::all_of(text, [](char byte) {
           return text::isLowercaseHexDigit(static_cast<unsigned char>(byte));
         });
}

std::string FileDigestFailure::describe() const {
  const char* action = step == Step::open ? "open" : "read";
  return std::string("could not ") + action + " " + path.string() + " to compute its SHA-256: " +
         errnoText(errorNumber);
}

std::expected<std::string, FileDigestFailure> sha256HexOfFile(const std::filesystem::path& path) {
  const int descriptor = openForReading(path);
  if (descriptor < 0) return std::unexpected(FileDigestFailure{FileDigestFailure::Step::open, errno, path});
  const foundation::UniqueDescriptor file(descriptor);
  return sha256HexOfOpenFile(file.get(), path);
}

std::expected<std::string, FileDigestFailure> sha256HexOfOpenFile(int descriptor, const std::filesystem::path& path) {
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kFileChunkSize);
  Sha256 digest;
  ::off_t offset = 0;
  while (true) {
    const ssize_t count = ::pread(descriptor, buffer.get(), kFileChunkSize, offset);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(FileDigestFailure{FileDigestFailure::Step::read, errno, path});
    }
    if (count == 0) break;
    digest.update(std::span<const std::uint8_t>(buffer.get(), static_cast<std::size_t>(count)));
    offset += count;
  }
  return lowercaseHex(digest.finish());
}

}  // namespace foundation
