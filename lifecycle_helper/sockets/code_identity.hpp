#pragma once
// What a running process's code says about itself, the Linux form of reading its code signature. A
// process runs signed code when the SHA-256 of its executable (/proc/<pid>/exe) is listed in the signed
// manifest of our executables: its identifier and the manifest's team are the entry's, and it is hardened
// when the entry has the flag. Any other executable is ad hoc: its identifier is its ELF identity note, it
// has no team, and it is hardened by itself. Either way "hardened" also needs what Linux can show: no
// tracer and no loader-injection variable in the environment it started with. The manifest is read here
// as it stands; its signature is what the signed rule's requirement check proves (peer_validation.hpp).
//
// Failure codes: "peerCodeUnavailable" (no process descriptor or executable for the id, or the process
// ended or its id was reused meanwhile), "peerCodeInvalid" (an executable deleted since it started, or an
// unreadable status or environment), "peerSigningInfoInvalid" (no digest, or no identifier).
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/files/unique_descriptor.hpp"
#include "libs/code_identity/file_digest_cache.hpp"
#include "libs/lifecycle_protocol/lifecycle_failure.hpp"

namespace lifecycle_helper {

inline constexpr std::uint32_t kAdhocSignatureFlag = 0x0002;
inline constexpr std::uint32_t kHardenedRuntimeFlag = 0x10000;

// Where a program finds the manifest of our executables and the key that must have signed it.
struct CodeIdentitySource {
  std::vector<std::uint8_t> publicKey;
  std::optional<std::filesystem::path> manifest;  // none outside a package
  // The executables' digests, kept while a file stays unchanged: a serving helper reads its own and its
  // peers' executables once, not on every connection. Copies share it.
  std::shared_ptr<wayfern::FileDigestCache> digests = std::make_shared<wayfern::FileDigestCache>();
};

// The process the identity was read from, held so that a requirement is checked against the same file.
struct RunningCode {
  pid_t processID = 0;
  foundation::UniqueDescriptor process;     // its pidfd
  foundation::UniqueDescriptor executable;  // its executable, open for reading
};

struct CodeIdentity {
  std::string identifier;
  std::optional<std::string> team;
  std::string hash;  // the executable's SHA-256, lowercase hexadecimal
  std::uint32_t flags = 0;
  RunningCode code;
};

// `process`: the process's pidfd when the caller has one from the socket; else one is opened for the id.
lifecycle_protocol::Result<CodeIdentity> readCodeIdentity(pid_t processID, const CodeIdentitySource& source,
                                                          foundation::UniqueDescriptor process = {});

}  // namespace lifecycle_helper
