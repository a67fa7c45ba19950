#pragma once
// Refuses to start a runtime package that is not exactly the one the application was built with:
// lock digest, exact file set, metadata, digests of the unsigned files and the code identities of the
// four executables. Those first three run every time; a record beside the runtime home
// (vaded_runtime_verification_record.hpp) whose stamps of the five package files are still theirs
// lets an unchanged package skip the digests and the code identities. Either way the app-server comes
// out open, and it is that open file the record or the identity check vouched for.
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/agent_runtime/process/package/macos_vaded_code_signature_validator.hpp"
#include "app/agent_runtime/process/package/vaded_runtime_package_locator.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"
#include "platform/executable_file.hpp"

namespace wayfern {

// What one architecture's package must hold. The keys of `fileDigests` are the complete set of
// package files; the digests of the signed executables are not compared.
struct VadedRuntimePackageProfile {
  std::string targetTriple;
  std::map<std::string, VadedRuntimeDigest> fileDigests;
};

// The constants of the build, passed in so that tests can verify packages of their own.
struct VadedRuntimeBuildExpectations {
  VadedRuntimeDigest lockDigest;
  VadedRuntimePackageProfile arm64;
  VadedRuntimePackageProfile x86_64;

  const VadedRuntimePackageProfile& profile(VadedAppServerArchitecture architecture) const;
};

// A package that passed every check.
struct MacOSVadedAppServerVerifiedBundle {
  MacOSVadedAppServerBundleLocation location;
  // The app-server as it was opened for the checks: a launch runs this very file through its
  // descriptor, whatever the package path names by then.
  platform::ExecutableFile appServer;
};

// "runtime-verification-<home folder name>.json" in the home's parent directory.
std::filesystem::path vadedRuntimeVerificationRecordPath(const std::filesystem::path& runtimeHome);

class MacOSVadedAppServerBundleVerifier {
 public:
  // Digests a package file; failures report it under `label`. fileSHA256HexDigest unless replaced.
  using FileDigester =
      std::function<std::expected<VadedRuntimeDigest, VadedAppServerFailure>(const std::filesystem::path&, std::string)>;

  MacOSVadedAppServerBundleVerifier(MacOSVadedCodeSignatureValidator signatureValidator,
                                    std::optional<std::filesystem::path> verificationRecordURL,
                                    VadedRuntimeBuildExpectations expectations, FileDigester digester = {});

  // The verified package when every check passes, else the first failing check's failure.
  std::expected<MacOSVadedAppServerVerifiedBundle, VadedAppServerFailure> verify(
      const MacOSVadedAppServerBundleLocator& locator, VadedAppServerArchitecture architecture) const;

 private:
  // The lock's digest, the package root, its exact file set and the metadata: checked on every run.
  std::expected<void, VadedAppServerFailure> checkLayout(const MacOSVadedAppServerBundleLocation& location,
                                                         const VadedRuntimePackageProfile& profile) const;

  MacOSVadedCodeSignatureValidator signatureValidator_;
  std::optional<std::filesystem::path> verificationRecordURL_;
  VadedRuntimeBuildExpectations expectations_;
  FileDigester digester_;
};

}  // namespace wayfern
