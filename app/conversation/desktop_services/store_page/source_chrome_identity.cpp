#include "app/conversation/desktop_services/store_page/source_chrome_identity.hpp"

#include <algorithm>

#include "app/shared_values/chrome_distributions/browser_distribution_table.hpp"
#include "platform/browser_installation/packaged_program.hpp"

namespace wayfern {

std::string chromeApplicationIdentifier(std::string_view bundleIdentifier) {
  const auto application = BrowserDistributionTable::applicationIdentifierOf(bundleIdentifier);
  return std::string(application.value_or(bundleIdentifier));
}

std::expected<VerifiedSourceChrome, ConversationBrowserStoreOpenFailure> verifySourceChromeProcess(
    const SourceChromeIdentities& identities, std::int32_t processID, std::string_view bundleIdentifier) {
  const std::unexpected invalid(
      ConversationBrowserStoreOpenFailure{ConversationBrowserStoreOpenFailure::Case::sourceChromeIdentityInvalid, {}});
  const auto application = chromeApplicationIdentifier(bundleIdentifier);
  const bool googleChrome = application == platform::kGoogleChromeBundleIdentifier;
  const bool chromeForTesting = application == platform::kChromeForTestingBundleIdentifier;
  if (!googleChrome && !(chromeForTesting && identities.developmentBuild)) return invalid;
  const auto* distribution = googleChrome ? identities.googleChrome : identities.chromeForTesting;
  if (processID <= 0) return invalid;
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
  if (error || std::ranges::find(distribution->executables, program.string()) == distribution->executables.end()) {
    return invalid;
  }
  const auto verified = googleChrome ? platform::verifyProcessRunsPackagedProgram(
                                           processID, program, platform::packageChecksumsPath(distribution->package))
                                     : platform::verifyProcessRunsSystemProgram(processID, program);
  if (!verified) return invalid;
  return VerifiedSourceChrome{distribution, program};
}

}  // namespace wayfern
