#include "app/browser_integration/owned_runtime/broker/macos_owned_browser_broker_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Failure = MacOSOwnedBrowserBrokerFailure;

TEST(BrokerFailureTest, TextFormIsTheCaseWithItsValuesLabelled) {
  const std::vector<std::pair<Failure, std::string>> cases{
      {Failure::launchFailed(2), "launchFailed(code: 2)"},
      {Failure::exited(9), "exited(status: 9)"},
      {Failure::socketSetupFailed("bind", 98), R"(socketSetupFailed(operation: "bind", code: 98))"},
      {Failure::of(Failure::Case::readinessInvalid), "readinessInvalid"},
      {Failure::of(Failure::Case::socketIdentityChanged), "socketIdentityChanged"},
  };
  for (const auto& [failure, text] : cases) EXPECT_EQ(failure.text(), text);
  EXPECT_NE(Failure::launchFailed(2), Failure::launchFailed(3));
  EXPECT_NE(Failure::socketSetupFailed("bind", 98), Failure::socketSetupFailed("listen", 98));
}

}  // namespace
}  // namespace wayfern
