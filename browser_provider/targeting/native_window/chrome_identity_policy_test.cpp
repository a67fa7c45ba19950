#include "browser_provider/targeting/native_window/chrome_identity_policy.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/browser_installation/testing/running_chromium.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using PolicyFailure = BrowserNativeChromeWindowFailure;

// Waits until the wrapper script has become chromium's program.
bool runsChromium(pid_t process) {
  for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
       std::chrono::steady_clock::now() < giveUp;) {
    std::error_code error;
    if (std::filesystem::read_symlink("/proc/" + std::to_string(process) + "/exe", error) ==
        "/usr/lib/chromium/chromium") {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(BrowserChromeIdentityPolicy, AcceptsEachDistributionOnlyUnderItsOwnPolicy) {
  if (!platform::testing::debianChromiumInstalled()) GTEST_SKIP() << "Debian's chromium is not installed";
  const foundation::testing::TemporaryDirectory profile;
  platform::testing::RunningChromium chromium(profile.path());
  ASSERT_TRUE(runsChromium(chromium.process()));
  const auto development = platform::Environment::of({{"CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT", "development"}});
  const auto production = platform::Environment::of({{"CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT", "production"}});
  const auto none = platform::Environment::of({});
  const BrowserChromeIdentityPolicies distributed{.distributed = &platform::testing::chromiumAsDistributedChrome(),
                                                  .developmentPolicyBuilt = true};
  const BrowserChromeIdentityPolicies testing{.developmentPolicyBuilt = true};
  const BrowserChromeIdentityPolicies release{.developmentPolicyBuilt = false};
  const std::string chrome(platform::kGoogleChromeBundleIdentifier);
  const std::string forTesting(platform::kChromeForTestingBundleIdentifier);
  const pid_t pid = chromium.process();

  EXPECT_EQ(distributed.verify(pid, chrome, none), "googleDeveloperID");
  EXPECT_EQ(testing.verify(pid, forTesting, development), "developmentChromeForTestingAdHoc");
  const struct {
    const char* name;
    const BrowserChromeIdentityPolicies& policies;
    std::int32_t process;
    const std::string& bundle;
    const platform::Environment& environment;
  } refusals[] = {
      {"chromium is not the distributed Chrome", testing, pid, chrome, none},
      {"testing row outside development", testing, pid, forTesting, none},
      {"testing row in production", testing, pid, forTesting, production},
      {"a release build has no development policy", release, pid, forTesting, development},
      {"another program", distributed, ::getpid(), chrome, none},
      {"another program in development", testing, ::getpid(), forTesting, development},
      {"an unknown distribution", testing, pid, "com.google.Chrome.canary", development},
      {"no process", distributed, 0, chrome, none},
  };
  for (const auto& r : refusals) {
    EXPECT_EQ(r.policies.verify(r.process, r.bundle, r.environment),
              std::unexpected(PolicyFailure::sourceChromeSignatureInvalid))
        << r.name;
  }
}

}  // namespace
}  // namespace browser_provider
