#pragma once
// One launch of the agent runtime with the owned browser runtime: a private generation directory under
// the application's private temporary root ("lc." + 8 random characters, with "sessions" and "groups"),
// a random generation and a 64-hex lifecycle nonce, and what the app-server derives from them: the
// Stop-hook command, the broker's environment entries and the 30 configuration overrides that register
// the browser tool server (31 with the application's browser service environment). The operations other
// than `prepare` and `removeGenerationDirectory` are pure.
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/browser_integration/owned_runtime/launch/macos_owned_browser_broker_binding.hpp"
#include "app/browser_integration/owned_runtime/launch/owned_browser_runtime_failure.hpp"
#include "app/browser_integration/owned_runtime/launch/owned_runtime_launch_artifacts.hpp"
#include "foundation/text/uuid.hpp"

namespace platform {
class ApplicationLocations;
}

namespace wayfern {

// What a helper needs on Linux to reach the session's display, bus and per-user folders, where the
// native hosts the browser starts look too; passed on by name when set.
extern const std::vector<std::string> kOwnedBrowserSessionVariables;
// Variables of the application's own environment the browser tool server inherits by name: the
// runtime's, broker and lifecycle entries, then the session variables.
extern const std::vector<std::string> kOwnedBrowserPassThroughVariables;

class MacOSOwnedBrowserRuntimeLaunch {
 public:
  template <typename T>
  using Result = std::expected<T, OwnedBrowserRuntimeFailure>;
  using NonceBytes = std::array<std::uint8_t, 32>;
  // The cryptographic random source; nothing when it fails.
  using RandomSource = std::function<std::optional<NonceBytes>()>;

  struct Settings {
    std::string teamIdentifier = {};  // the signing team of the provider (10 characters)
    RandomSource random = {};         // empty: the kernel's random source
    // The application's CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT (empty: unset), given to the tool server
    // and through it to the provider, whose policy for the testing browsers reads it.
    std::string serviceEnvironment = {};
  };

  // Makes the generation directory in `locations`' private temporary root. Failures: the root cannot be
  // created ("temporaryRootCreationFailed") or trusted ("temporaryRootInvalid"); the generation, session
  // or group directory cannot be made, the nonce cannot be drawn (each removes what it made), or the new
  // directory cannot be inspected ("generationDirectoryInspectionFailed").
  static Result<MacOSOwnedBrowserRuntimeLaunch> prepare(OwnedRuntimeLaunchArtifacts artifacts,
                                                        const platform::ApplicationLocations& locations,
                                                        Settings settings);

  // Removes the generation directory with everything in it, but only while it is still the directory
  // made (same device and inode, a directory of mode 0700 owned by this user); one already gone is fine.
  Result<void> removeGenerationDirectory() const;

  // The Stop hook: the lifecycle helper in "deliver-session" mode on this generation, as a shell line.
  std::string stopHookCommand() const;
  // The broker's socket, nonce and generation and the lifecycle nonce; "brokerGenerationMismatch" for a
  // binding of another generation (its generation text must be this one's in lower case, exactly).
  Result<std::map<std::string, std::string>> brokerEnvironment(const MacOSOwnedBrowserBrokerBinding& binding) const;
  // "key=value" texts for the agent runtime's "-c" options, in their fixed order.
  Result<std::vector<std::string>> configurationOverrides(const MacOSOwnedBrowserBrokerBinding& binding) const;

  const OwnedRuntimeLaunchArtifacts& artifacts() const { return artifacts_; }
  const std::filesystem::path& rootURL() const { return rootURL_; }
  const foundation::Uuid& generation() const { return generation_; }
  const std::string& lifecycleNonce() const { return lifecycleNonce_; }
  std::int32_t rootDevice() const { return rootDevice_; }
  std::uint64_t rootInode() const { return rootInode_; }

 private:
  MacOSOwnedBrowserRuntimeLaunch(OwnedRuntimeLaunchArtifacts artifacts, std::filesystem::path rootURL,
                                 foundation::Uuid generation, std::string lifecycleNonce, std::int32_t rootDevice,
                                 std::uint64_t rootInode, std::string teamIdentifier, std::string serviceEnvironment);

  // The tool server's fixed environment, in ascending byte order of the names.
  std::map<std::string, std::string> toolServerEnvironment() const;

  OwnedRuntimeLaunchArtifacts artifacts_;
  std::filesystem::path rootURL_;
  foundation::Uuid generation_;
  std::string lifecycleNonce_;
  std::int32_t rootDevice_;
  std::uint64_t rootInode_;
  std::string teamIdentifier_;
  std::string serviceEnvironment_;
};

// A word of a shell line: in single quotes, each single quote inside written as '"'"'.
std::string shellQuotedWord(const std::string& word);

}  // namespace wayfern
