#pragma once
// Proves an executable is one of ours: the Linux form of the static code-signature check.
//
// Code signatures do not exist here; the build writes a manifest of our executables signed with an
// Ed25519 key (vaded_code_signing_manifest.hpp) and the application carries the public key. The
// expected signing team is the team of that key (codeSigningTeamIdentifier), so the two cannot
// disagree. This proves less than a platform signature: it pins the file's content to the signed
// manifest, but nothing stops a process of the same user from changing the file after the check;
// launch the verified file through its open descriptor.
//
// Steps, in this order; the first failing one is reported. Reasons carry our own fixed statuses
// (CodeSignatureStatus), never zero:
//   1. "create-status=": the executable cannot be opened, or is not a regular file.
//   2. "requirement-status=": the public key is not a 32-byte Ed25519 key, or the identifier is empty.
//   3. "validation-status=": the manifest or its signature cannot be read, the signature does not
//      verify with the key (checked before anything in the manifest is trusted), the manifest is
//      malformed, names another team, has no entry for the identifier, or the executable's SHA-256
//      differs from the entry's.
//   4. The entry lacks the "hardened-runtime" flag: hardenedRuntimeMissing(label).
// The original's separate signing-information check (identifier and team read back from the
// signature) is covered by step 3 here, which matches both.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

namespace wayfern {

enum class CodeSignatureStatus : std::int32_t {
  // create-status
  executableMissing = -1001,
  executableUnreadable = -1002,
  executableNotRegularFile = -1003,
  // requirement-status
  publicKeyInvalid = -2001,
  identifierEmpty = -2002,
  // validation-status
  manifestUnreadable = -3001,
  signatureUnreadable = -3002,
  signatureInvalid = -3003,
  manifestMalformed = -3004,
  teamMismatch = -3005,
  identifierNotListed = -3006,
  executableReadFailed = -3007,
  digestMismatch = -3008,
};

class MacOSVadedCodeSignatureValidator {
 public:
  // `publicKey`: the raw Ed25519 key the manifest must be signed with. `manifest`: the manifest
  // file; its signature lies beside it (codeSigningSignaturePath).
  MacOSVadedCodeSignatureValidator(std::vector<std::uint8_t> publicKey, std::filesystem::path manifest);

  // `label` names the executable in failures: codeSignatureInvalid(label, reason) or
  // hardenedRuntimeMissing(label).
  std::expected<void, VadedAppServerFailure> validate(const std::filesystem::path& executable,
                                                      std::string_view label,
                                                      std::string_view identifier) const;

 private:
  std::vector<std::uint8_t> publicKey_;
  std::filesystem::path manifest_;
};

}  // namespace wayfern
