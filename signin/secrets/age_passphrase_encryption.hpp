#pragma once
// The age file format, version 1, to one passphrase (scrypt) recipient, without ASCII armour: what the
// encrypted secrets files are. Built on OpenSSL (scrypt, HKDF-SHA-256, HMAC-SHA-256, ChaCha20-Poly1305).
#include <expected>
#include <string>
#include <string_view>

namespace vaded_secrets {

// The scrypt work factor (log2 N) new files are made with; reading accepts up to this plus 4.
inline constexpr int kTargetScryptLogN = 18;

std::expected<std::string, std::string> age_encrypt_with_passphrase(std::string_view plaintext,
                                                                    std::string_view passphrase,
                                                                    int scrypt_log_n = kTargetScryptLogN);
std::expected<std::string, std::string> age_decrypt_with_passphrase(std::string_view file, std::string_view passphrase,
                                                                    int maximum_scrypt_log_n = kTargetScryptLogN + 4);

}  // namespace vaded_secrets
