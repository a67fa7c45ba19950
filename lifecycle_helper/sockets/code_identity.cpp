#include "lifecycle_helper/sockets/code_identity.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "foundation/crypto/sha256.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"
#include "libs/code_identity/process_inspection.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "lifecycle_helper/sockets/identity_note.hpp"

namespace lifecycle_helper {
namespace {

using lifecycle_protocol::failed;

constexpr std::size_t kLargestManifest = 1 << 20;
constexpr std::size_t kLargestExecutableLink = 4096;

std::string procPath(pid_t processID, std::string_view name) {
  return "/proc/" + std::to_string(processID) + "/" + std::string(name);
}

bool executableDeleted(pid_t processID) {
  std::string target(kLargestExecutableLink, '\0');
  const ssize_t length = ::readlink(procPath(processID, "exe").c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return true;
  target.resize(static_cast<std::size_t>(length));
  return target.ends_with(" (deleted)");
}

// The manifest entry listing the digest, read without checking the manifest's signature.
std::optional<wayfern::VadedCodeSigningManifestEntry> listedEntry(const CodeIdentitySource& source,
                                                                  std::string_view digest, std::string& team) {
  if (!source.manifest) return std::nullopt;
  const auto file = foundation::readRegularFile(*source.manifest, kLargestManifest);
  if (!file) return std::nullopt;
  const auto json = foundation::readJson(file->bytes);
  if (!json) return std::nullopt;
  const auto manifest = foundation::decodeJSON<wayfern::VadedCodeSigningManifest>(*json);
  if (!manifest) return std::nullopt;
  for (const auto& entry : manifest->entries) {
    if (entry.sha256.rawValue() == digest) {
      team = manifest->team;
      return entry;
    }
  }
  return std::nullopt;
}

}  // namespace

lifecycle_protocol::Result<CodeIdentity> readCodeIdentity(pid_t processID, const CodeIdentitySource& source,
                                                          foundation::UniqueDescriptor process) {
  const auto startedAt = wayfern::processStartTime(processID);
  if (!process.isOpen())
    process = foundation::UniqueDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, processID, 0)));
  foundation::UniqueDescriptor executable(::open(procPath(processID, "exe").c_str(), O_RDONLY | O_CLOEXEC));
  if (!startedAt || !process.isOpen() || !executable.isOpen() || !wayfern::processStillRunning(process.get())) {
    return failed("peerCodeUnavailable");
  }
  const auto status = wayfern::readProcFile(processID, "status");
  const auto environment = wayfern::readProcFile(processID, "environ");
  if (!status || !environment || executableDeleted(processID)) return failed("peerCodeInvalid");

  const auto digest = source.digests ? source.digests->digestOfOpenFile(executable.get(), procPath(processID, "exe"))
                                     : foundation::sha256HexOfOpenFile(executable.get(), procPath(processID, "exe"));
  if (!digest) return failed("peerSigningInfoInvalid");
  const bool untampered = !wayfern::statusShowsTracer(*status) && !wayfern::carriesLoaderInjection(*environment);
  CodeIdentity identity;
  identity.hash = *digest;
  std::string team;
  if (const auto entry = listedEntry(source, *digest, team)) {
    identity.identifier = entry->identifier;
    identity.team = team;
    if (entry->hardenedRuntime && untampered) identity.flags |= kHardenedRuntimeFlag;
  } else if (auto noted = readIdentityNote(executable.get())) {
    identity.identifier = std::move(*noted);
    identity.flags |= kAdhocSignatureFlag;
    if (untampered) identity.flags |= kHardenedRuntimeFlag;
  } else {
    return failed("peerSigningInfoInvalid");
  }

  // Everything read was this process's only if it still runs under the id with the start time read first.
  if (!wayfern::processStillRunning(process.get()) || wayfern::processStartTime(processID) != startedAt) {
    return failed("peerCodeUnavailable");
  }
  identity.code = RunningCode{processID, std::move(process), std::move(executable)};
  return identity;
}

}  // namespace lifecycle_helper
