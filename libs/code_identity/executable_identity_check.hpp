#pragma once
// Proves an executable is one of ours: the Linux form of the static code-signature check.
//
// Code signatures do not exist here; the build writes a manifest of our executables signed with an
// Ed25519 key (vaded_code_signing_manifest.hpp) and every program that checks carries the public key. The
// expected signing team is the team of that key (codeSigningTeamIdentifier), so the two cannot
// disagree. This proves less than a platform signature: it pins the file's content to the signed
// manifest, and hands out the descriptor of the file it checked, so that a launch runs that file
// through it (execveat) whatever the path names by then. Nothing stops a process of the same user
// from writing into that very file after the check.
//
// Steps for each executable, in this order; the first failing one is reported. Reasons carry our
// own fixed statuses (CodeSignatureStatus), never zero:
//   1. "create-status=": the executable cannot be opened, or is not a regular file.
//   2. "requirement-status=": the public key is not a 32-byte Ed25519 key, or the identifier is empty.
//   3. "validation-status=": the manifest or its signature cannot be read, the signature does not
//      verify with the key (checked before anything in the manifest is trusted), the manifest is
//      malformed, names another team, has no entry for the identifier, or the executable's SHA-256
//      differs from the entry's. The manifest is read once for all the executables of one call.
//   4. The entry lacks the "hardened-runtime" flag.
// The original's separate signing-information check (identifier and team read back from the
// signature) is covered by step 3 here, which matches both.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/unique_descriptor.hpp"
#include "libs/code_identity/file_digest_cache.hpp"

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

// One executable to check. `label` names it in the refusal.
struct CodeSignatureSubject {
  std::filesystem::path executable;
  std::string_view label;
  std::string_view identifier;
};

// Why an executable was refused: the step and status that failed ("validation-status=-3008"), or the
// entry's missing hardened-runtime flag.
struct ExecutableIdentityRefusal {
  enum class Kind { invalid, hardenedRuntimeMissing };
  Kind kind = Kind::invalid;
  std::string label;
  std::string reason;  // empty for hardenedRuntimeMissing
  // The status at the end of the reason; 0 for hardenedRuntimeMissing.
  std::int32_t status() const;
  friend bool operator==(const ExecutableIdentityRefusal&, const ExecutableIdentityRefusal&) = default;
};

class ExecutableIdentityCheck {
 public:
  // `publicKey`: the raw Ed25519 key the manifest must be signed with. `manifest`: the manifest
  // file; its signature lies beside it (codeSigningSignaturePath). A file's digest is read once and kept
  // while the file stays unchanged (file_digest_cache.hpp), by this check and its copies.
  ExecutableIdentityCheck(std::vector<std::uint8_t> publicKey, std::filesystem::path manifest);

  // The executables' descriptors, open for reading and close-on-exec, in the order given; else the
  // refusal of the first executable that fails.
  std::expected<std::vector<foundation::UniqueDescriptor>, ExecutableIdentityRefusal> verify(
      std::span<const CodeSignatureSubject> subjects) const;
  std::expected<foundation::UniqueDescriptor, ExecutableIdentityRefusal> verify(const std::filesystem::path& executable,
                                                                                std::string_view label,
                                                                                std::string_view identifier) const;
  // Steps 2 to 4 for a file already open (a running peer's executable, say); `file` names it in reads.
  std::expected<void, ExecutableIdentityRefusal> verifyOpenFile(int descriptor, const std::filesystem::path& file,
                                                                std::string_view label,
                                                                std::string_view identifier) const;
  // The signing team of the manifest once its signature verifies with the key (step 3 without an
  // executable): the team a caller compares, and the proof that the application's own manifest is intact.
  std::expected<std::string, ExecutableIdentityRefusal> signingTeam(std::string_view label) const;

  // A digest the caller read itself from a file whose status was `status` before and after that read: a
  // later check of that file uses it while the file stays unchanged (file_digest_cache.hpp).
  void rememberDigest(const struct ::stat& status, std::string sha256) const;

  // The manifest this check reads.
  const std::filesystem::path& manifest() const { return manifest_; }
  // The same key over a copy of the manifest placed elsewhere (beside the provider's prepared copy). It
  // shares this check's digests: they depend on the files, not on the manifest.
  ExecutableIdentityCheck overManifest(std::filesystem::path manifest) const;

 private:
  ExecutableIdentityCheck(std::vector<std::uint8_t> publicKey, std::filesystem::path manifest,
                          std::shared_ptr<FileDigestCache> digests);

  std::vector<std::uint8_t> publicKey_;
  std::filesystem::path manifest_;
  std::shared_ptr<FileDigestCache> digests_;
};

}  // namespace wayfern
