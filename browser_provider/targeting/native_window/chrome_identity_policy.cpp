#include "browser_provider/targeting/native_window/chrome_identity_policy.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/browser_installation/packaged_program.hpp"

namespace browser_provider {
namespace {

constexpr std::string_view kServiceEnvironmentVariable = "CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT";

std::optional<std::string> runningProgram(std::int32_t processID) {
  if (processID <= 0) return std::nullopt;
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
  if (error) return std::nullopt;
  return program.string();
}

bool runsOneOf(const std::optional<std::string>& program, const platform::ChromeDistribution& distribution) {
  return program && std::ranges::find(distribution.executables, *program) != distribution.executables.end();
}

}  // namespace

std::expected<std::string, BrowserNativeChromeWindowFailure> BrowserChromeIdentityPolicies::verify(
    std::int32_t processID, std::string_view bundleIdentifier, const platform::Environment& environment) const {
  const std::unexpected refused(BrowserNativeChromeWindowFailure::sourceChromeSignatureInvalid);
  const auto program = runningProgram(processID);
  if (bundleIdentifier == distributed->bundleIdentifier) {
    if (!runsOneOf(program, *distributed)) return refused;
    const auto verified = platform::verifyProcessRunsPackagedProgram(
        processID, *program, platform::packageChecksumsPath(distributed->package));
    if (!verified) return refused;
    return std::string("googleDeveloperID");
  }
  if (bundleIdentifier == testing->bundleIdentifier) {
    const bool development = developmentPolicyBuilt && environment.value(kServiceEnvironmentVariable) == "development";
    if (!development || !runsOneOf(program, *testing)) return refused;
    return std::string("developmentChromeForTestingAdHoc");
  }
  return refused;
}

BrowserChromeIdentityPolicies builtChromeIdentityPolicies() {
  return BrowserChromeIdentityPolicies{.developmentPolicyBuilt = CT_BROWSER_DEVELOPMENT_SWITCHES};
}

BrowserChromeIdentityVerifier chromeIdentityVerifier(BrowserChromeIdentityPolicies policies,
                                                     platform::Environment environment) {
  return [policies, environment = std::move(environment)](std::int32_t processID, std::string_view bundleIdentifier) {
    return policies.verify(processID, bundleIdentifier, environment);
  };
}

}  // namespace browser_provider
