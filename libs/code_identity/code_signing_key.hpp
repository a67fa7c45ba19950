#pragma once
// Ed25519 keys that sign the manifest of our executables, in place of platform code signatures.
// Keys are raw 32-byte values (the private key is the seed); signatures are 64 bytes.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wayfern {

struct CodeSigningFailure {
  std::string reason;  // what failed, with the library's error text
  friend bool operator==(const CodeSigningFailure&, const CodeSigningFailure&) = default;
};

struct CodeSigningKeyPair {
  std::vector<std::uint8_t> privateKey;
  std::vector<std::uint8_t> publicKey;
};

inline constexpr std::size_t kCodeSigningKeySize = 32;
inline constexpr std::size_t kCodeSigningSignatureSize = 64;

// A fresh pair from the system's random source: a development build makes its own in the build tree.
std::expected<CodeSigningKeyPair, CodeSigningFailure> generateCodeSigningKeyPair();

std::expected<std::vector<std::uint8_t>, CodeSigningFailure> signWithCodeSigningKey(
    std::span<const std::uint8_t> privateKey, std::string_view message);

// False for a malformed key or signature as for a signature that does not match.
bool isValidCodeSigningSignature(std::span<const std::uint8_t> publicKey, std::string_view message,
                                 std::span<const std::uint8_t> signature);

// The signing team of a public key: the first ten upper-case hexadecimal digits of the SHA-256 of
// the raw key, so that a manifest's team can only be claimed by the holder of that key.
std::string codeSigningTeamIdentifier(std::span<const std::uint8_t> publicKey);

}  // namespace wayfern
