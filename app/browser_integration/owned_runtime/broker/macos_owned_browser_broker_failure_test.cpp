#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using BrokerFailure = MacOSOwnedBrowserBrokerFailure;

TEST(BrokerFailureTest, TextFormIsTheCaseWithItsValuesLabelled) {
  const std::vector<std::pair<BrokerFailure, std::string>> cases{
      {BrokerFailure::launchFailed(2), "launchFailed(code: 2)"},
      {BrokerFailure::exited(9), "exited(status: 9)"},
      {BrokerFailure::socketSetupFailed("bind", 98), R"(socketSetupFailed(operation: "bind", code: 98))"},
      {BrokerFailure::of(BrokerFailure::Case::readinessInvalid), "readinessInvalid"},
      {BrokerFailure::of(BrokerFailure::Case::socketIdentityChanged), "socketIdentityChanged"},
  };
  for (const auto& [failure, text] : cases) EXPECT_EQ(failure.text(), text);
  EXPECT_NE(BrokerFailure::launchFailed(2), BrokerFailure::launchFailed(3));
  EXPECT_NE(BrokerFailure::socketSetupFailed("bind", 98), BrokerFailure::socketSetupFailed("listen", 98));
}

}  // namespace
}  // namespace wayfern
