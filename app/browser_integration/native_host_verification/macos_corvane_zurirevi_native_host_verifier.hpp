#pragma once
// Proves that the native-messaging host inside the application package is the one this build made: at its
// fixed place, a regular executable file of the user that is no symbolic link and does not change while it
// is checked, built for this program's architecture (Linux has no universal files: the architecture the
// application itself runs on stands for "arm64 and x86_64"), listed in the application's signed manifest
// under the host's identifier with the hardened-runtime flag. Reads only; writes nothing.
//
// The other platform's code-signature statuses map to the code-identity layer: the main application's
// signature is its signed manifest, which must verify with the application's key; the host's requirement
// and signature are its manifest entry (the identifier looked up, the digest compared, the manifest's team
// being the key's). The identifier and team read back from a signature cannot differ from those here, so
// nativeHostSigningInformationUnavailable, nativeHostIdentifierMismatch and nativeHostTeamMismatch are never
// raised.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/browser_integration/integration_status/corvane_zurirevi_browser_integration_snapshot.hpp"
#include "libs/code_identity/executable_identity_check.hpp"

namespace wayfern {

inline constexpr std::string_view kNativeHostExecutableName = "corvane-talvo-corvane-operator-native-host";
inline constexpr std::string_view kNativeHostCodeSigningIdentifier = "ai.corvane.talvo.corvane-operator-native-host";

class CorvaneZurireviNativeHostVerifying {
 public:
  virtual ~CorvaneZurireviNativeHostVerifying() = default;
  virtual std::expected<CorvaneZurireviNativeHostVerificationEvidence, CorvaneZurireviNativeHostVerificationFailure>
  verify() const = 0;
};

class MacOSCorvaneZurireviNativeHostVerifier final : public CorvaneZurireviNativeHostVerifying {
 public:
  // The host's code identity on its pinned descriptor: by default the identity check's verifyOpenFile under
  // the host's identifier; tests slip a change to the file in while it runs.
  using HostSignatureCheck =
      std::function<std::expected<void, ExecutableIdentityRefusal>(int descriptor, const std::filesystem::path& file)>;

  MacOSCorvaneZurireviNativeHostVerifier(std::filesystem::path applicationBundleURL, std::filesystem::path nativeHostURL,
                                         std::shared_ptr<const ExecutableIdentityCheck> identityCheck,
                                         HostSignatureCheck hostSignatureCheck = {});

  // The package's Contents/Helpers/corvane-talvo-corvane-operator-native-host.
  static std::filesystem::path packagedNativeHost(const std::filesystem::path& applicationBundleURL);

  std::expected<CorvaneZurireviNativeHostVerificationEvidence, CorvaneZurireviNativeHostVerificationFailure> verify()
      const override;

 private:
  std::filesystem::path applicationBundleURL_;
  std::filesystem::path nativeHostURL_;
  std::shared_ptr<const ExecutableIdentityCheck> identityCheck_;
  HostSignatureCheck hostSignatureCheck_;
};

}  // namespace wayfern
