#pragma once
// The one-pass validation of a browser program provider executable, the packaged one or a prepared copy:
// a regular, executable file that is no symbolic link, does not change while it is checked, has the
// expected SHA-256 (when one is given), is built for this program's architecture and passes the code
// identity check under the provider's identifier with the hardened-runtime flag.
//
// The file is pinned by one descriptor opened without following links; both digests, the header and the
// identity check read through it, and its device, inode, size, mode, owner and times must be the same at
// the end as at the start, so the path named one unchanged file throughout. On Linux the header is ELF and
// the architecture required is this program's own (there are no universal files to demand arm64 of).
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser_integration/provider_preparation/macos_browser_program_provider_preparation_failure.hpp"
#include "libs/code_identity/executable_architectures.hpp"
#include "libs/code_identity/executable_identity_check.hpp"

namespace wayfern {

inline constexpr std::string_view kBrowserProgramProviderIdentifier = "ai.corvane.talvo.browser-program-provider";
inline constexpr std::string_view kBrowserProgramProviderFileName = "corvane-talvo-browser-program-provider";

struct BrowserProgramProviderValidation {
  std::string sha256;  // 64 lowercase hexadecimal characters
  std::vector<ExecutableArchitecture> architectures;  // sorted, no duplicates
  friend bool operator==(const BrowserProgramProviderValidation&, const BrowserProgramProviderValidation&) = default;
};

// `expectedSHA256`: the digest the file must have, compared as text. `ownerRequired`: the file must belong
// to the effective user (the prepared copies; the packaged source may belong to whoever installed it).
std::expected<BrowserProgramProviderValidation, MacOSBrowserProgramProviderPreparationFailure>
validateBrowserProgramProviderExecutable(const ExecutableIdentityCheck& identityCheck,
                                         const std::filesystem::path& executable,
                                         const std::optional<std::string>& expectedSHA256, bool ownerRequired);

// The code identity step on the pinned descriptor: the identity check's verifyOpenFile under the provider's
// identifier, or in tests that step with a change to the file slipped in while it runs.
using ProviderSignatureCheck =
    std::function<std::expected<void, ExecutableIdentityRefusal>(int descriptor, const std::filesystem::path& file)>;
std::expected<BrowserProgramProviderValidation, MacOSBrowserProgramProviderPreparationFailure>
validateBrowserProgramProviderExecutable(const ProviderSignatureCheck& signatureCheck,
                                         const std::filesystem::path& executable,
                                         const std::optional<std::string>& expectedSHA256, bool ownerRequired);

}  // namespace wayfern
