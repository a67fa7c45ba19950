#pragma once
// The browser program provider is not started from the package: it is copied first into an owner-only,
// content-addressed folder of the data home (the platform's Application Support),
//   <A>/Corvane Talvo/Browser/Provider/<sha256>/corvane-talvo-browser-program-provider   (mode 0500)
// and that copy is re-validated before every use. Copies of different builds lie side by side, a copy is
// never rewritten in place, and concurrent preparers agree through an exclusive rename of their own staged
// copies (Provider/.provider-<uuid>.tmp). A data home mounted noexec cannot run the copy: that is reported.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser_integration/provider_preparation/browser_program_provider_validation.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {

struct MacOSBrowserProgramProviderLocation {
  std::filesystem::path applicationSupportDirectoryURL;
  std::filesystem::path executableURL;
  std::string sha256;
  std::vector<ExecutableArchitecture> architectures;
  friend bool operator==(const MacOSBrowserProgramProviderLocation&, const MacOSBrowserProgramProviderLocation&) = default;
};

// What was verified about the packaged provider, from a successful validation of it.
struct MacOSBrowserProgramProviderBundledArtifactEvidence {
  std::string executableIdentifier{kBrowserProgramProviderIdentifier};
  std::string sha256;
  std::vector<ExecutableArchitecture> architectures;
  bool hardenedRuntime = true;
  friend bool operator==(const MacOSBrowserProgramProviderBundledArtifactEvidence&,
                         const MacOSBrowserProgramProviderBundledArtifactEvidence&) = default;
};

class MacOSBrowserProgramProviderPreparation {
 public:
  using Failure = MacOSBrowserProgramProviderPreparationFailure;
  template <class T>
  using Result = std::expected<T, Failure>;

  // Both paths are standardised here.
  MacOSBrowserProgramProviderPreparation(std::filesystem::path sourceExecutableURL,
                                         std::filesystem::path applicationSupportDirectoryURL,
                                         std::shared_ptr<const ExecutableIdentityCheck> identityCheck);

  // The source beside the package's resource folder (<resources>/../Helpers/<file>), prepared under the
  // data home (not created here).
  static Result<MacOSBrowserProgramProviderPreparation> resolve(
      const std::filesystem::path& resourceFolder, const platform::ApplicationLocations& locations,
      std::shared_ptr<const ExecutableIdentityCheck> identityCheck);

  // A valid prepared copy of the source, made when missing.
  Result<MacOSBrowserProgramProviderLocation> prepare() const;
  // Succeeds when `location` is where this preparation puts its copy and the file there is still valid.
  Result<void> verifyPrepared(const MacOSBrowserProgramProviderLocation& location) const;

  Result<BrowserProgramProviderValidation> validateExecutable(const std::filesystem::path& executable,
                                                              const std::optional<std::string>& expectedSHA256,
                                                              bool ownerRequired) const;
  // A copy: owner required, digest `expectedSHA256`; a refusal becomes destinationInvalid "<kind>:<reason>".
  Result<BrowserProgramProviderValidation> validatePrepared(const std::filesystem::path& executable,
                                                            const std::string& expectedSHA256) const;
  // Creates a missing directory (the shared folder with default permissions, the others with `mode`) and
  // checks it is a directory of the effective user, with exactly `mode` unless it is the shared folder.
  static Result<void> ensurePreparationDirectory(const std::filesystem::path& directory, ::mode_t mode,
                                                 bool sharedFolder);
  std::filesystem::path expectedExecutablePath(std::string_view sha256) const;

  const std::filesystem::path& sourceExecutableURL() const { return sourceExecutableURL_; }
  const std::filesystem::path& applicationSupportDirectoryURL() const { return applicationSupportDirectoryURL_; }

  friend bool operator==(const MacOSBrowserProgramProviderPreparation&,
                         const MacOSBrowserProgramProviderPreparation&) = default;

 private:
  std::filesystem::path providerDirectory() const;
  Result<MacOSBrowserProgramProviderLocation> stageAndMove(const std::filesystem::path& prepared,
                                                           const std::string& sha256) const;

  std::filesystem::path sourceExecutableURL_;
  std::filesystem::path applicationSupportDirectoryURL_;
  std::shared_ptr<const ExecutableIdentityCheck> identityCheck_;
};

}  // namespace wayfern
