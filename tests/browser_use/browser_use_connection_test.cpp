// The browser a program will drive, before any program: the extension reaches the native host the
// application registered, and chromium saves the shop's receipt where the test's profile says, byte for
// byte and without asking.
#include <gtest/gtest.h>

#include "tests/browser_use/testing/browser_use_desktop.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class BrowserUseConnectionTest : public testing::BrowserUseDesktop {};

TEST_F(BrowserUseConnectionTest, TheExtensionConnectsThroughTheRegisteredHostAndDownloadsLandInTheProfilesFolder) {
  // Nothing connects before the registration.
  EXPECT_EQ(foundation::testing::runToEnd(integrationIo_, integrationService().snapshot()).extensionHostDiscoveryStatus,
            Discovery{Discovery::NotDiscovered{}});
  ASSERT_NO_FATAL_FAILURE(registerNativeHost());
  ASSERT_NO_FATAL_FAILURE(startChromium({shopOrigin() + "/receipt"}));

  const auto connected = waitForConnectedExtension(60s);
  ASSERT_TRUE(connected) << "the extension never connected through the registered host";
  ASSERT_EQ(connected->connections.size(), 1u);
  const auto host =
      std::filesystem::path("/proc") / std::to_string(connected->connections.front().hostProcessIdentifier);
  EXPECT_EQ(std::filesystem::read_symlink(host / "exe"),
            package() / "Contents" / "Helpers" / std::string(kNativeHostExecutableName));

  const auto receipt = waitForDownload("receipt.txt", 30s);
  ASSERT_TRUE(receipt) << "no receipt in " << downloads();
  EXPECT_EQ(*receipt, stand_ins::kFixtureShopReceipt);
  const auto served = shop_->requests();
  EXPECT_EQ(std::ranges::count_if(served, [](const auto& request) { return request.target == "/receipt"; }), 1);
}

}  // namespace
}  // namespace wayfern
