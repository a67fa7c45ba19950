#pragma once
// SHA-256 digests of bytes and files, and the lowercase hex form used to write them.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace foundation {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental digest: feed the bytes in any pieces, then finish.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view bytes);
  // The digest of everything fed since construction or the previous finish; the object then
  // starts over with no input.
  Sha256Digest finish();

 private:
  struct ContextDeleter {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
Sha256Digest sha256(std::string_view bytes);

// Two lowercase hex digits per byte, nothing between them.
std::string lowercaseHex(std::span<const std::uint8_t> bytes);

// 64 lowercase hex digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
std::string sha256Hex(std::string_view bytes);
// True for a text as sha256Hex writes it: exactly 64 lowercase hex digits.
bool isSha256Hex(std::string_view text);

struct FileDigestFailure {
  enum class Step { open, read };

  Step step;
  int errorNumber;
  std::filesystem::path path;

  // What failed, on which file, and why, for logs and error messages.
  std::string describe() const;
  friend bool operator==(const FileDigestFailure&, const FileDigestFailure&) = default;
};

// Reads the file in 1 MiB pieces, so its size does not matter.
std::expected<std::string, FileDigestFailure> sha256HexOfFile(const std::filesystem::path& path);

// The same for a file already open for reading, from its first byte whatever the descriptor's
// offset (which it leaves as it is); `path` names the file in a failure.
std::expected<std::string, FileDigestFailure> sha256HexOfOpenFile(int descriptor, const std::filesystem::path& path);

}  // namespace foundation
