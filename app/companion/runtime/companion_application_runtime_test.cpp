#include "app/companion/runtime/companion_application_runtime.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/closed_window_proofs/companion_closed_window_proof_store.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"
#include "app/companion/registry/testing/registry_test_samples.hpp"
#include "app/companion/runtime/testing/application_bundle.hpp"
#include "app/companion/runtime/testing/runtime_shutdown_fixture.hpp"
#include "app/conversation/history_catalog/agent_workspace_provisioner.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/application_locations.hpp"
#include "platform/information_dictionary.hpp"

namespace wayfern::companion_application_runtime_tests {
namespace {

namespace fs = std::filesystem;
using Failure = CompanionApplicationCompositionFailure;
using LocationFailure = MacOSCompanionStorageLocationFailure;

using companion_runtime_testing::bundleWith;

class CompanionApplicationRuntimeComposeTest : public ::testing::Test {
 protected:
  // What the runtime handed the host composition it asked for.
  struct HostCompositionAsked {
    CompanionPlacementPolicy placement;
    double frameTolerance;
  };

  std::expected<std::shared_ptr<CompanionApplicationRuntime>, Failure> compose(
      const platform::InformationDictionary& bundle, const platform::ApplicationLocations& locations) {
    return CompanionApplicationRuntime::compose(
        {.mainExecutor = io_.get_executor(),
         .bundle = bundle,
         .fileManager = locations,
         .registryExecutor = io_.get_executor(),
         .bindingStoreExecutor = io_.get_executor(),
         .reportBindingFileProblem = {},
         .makeHostComposition =
             [this](CompanionPlacementPolicy placement, double frameTolerance) {
               asked_.push_back({placement, frameTolerance});
               return std::make_shared<companion_runtime_testing::RefusingHostComposition>();
             },
         .closedWindowProofs = proofs_});
  }
  platform::ApplicationLocations dataHomeLocations() const {
    return platform::ApplicationLocations(platform::Environment::of({{"XDG_DATA_HOME", dataHome_.path().string()}}));
  }

  foundation::testing::TemporaryDirectory dataHome_;
  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  std::shared_ptr<CompanionClosedWindowProofStore> proofs_ =
      std::make_shared<CompanionClosedWindowProofStore>(io_.get_executor(), clock_);
  std::vector<HostCompositionAsked> asked_;
};

TEST_F(CompanionApplicationRuntimeComposeTest, BuildsNothingWhenTheStorageLocationCannotBeResolved) {
  struct Case {
    std::optional<std::string> environment;
    bool withDataHome;
    LocationFailure expected;
  };
  const std::vector<Case> cases{
      {std::nullopt, true, LocationFailure::corvaneEnvironmentMissing()},
      {"Production", true, LocationFailure::corvaneEnvironmentInvalid("Production")},
      {"production", false, LocationFailure::applicationSupportUnavailable(ENOENT)},
  };
  for (const auto& tried : cases) {
    SCOPED_TRACE(tried.expected.plainText());
    const auto locations = tried.withDataHome ? dataHomeLocations()
                                              : platform::ApplicationLocations(platform::Environment::of({}));
    const auto composed = compose(bundleWith(tried.environment), locations);
    EXPECT_EQ(composed, std::unexpected(Failure::storageLocation(tried.expected)));
  }
  EXPECT_TRUE(asked_.empty()) << "the host composition was built";
  EXPECT_TRUE(fs::is_empty(dataHome_.path()));
}

TEST_F(CompanionApplicationRuntimeComposeTest, PlacesItsFilesAndHandsTheHostsThePanelConstants) {
  const auto composed = compose(bundleWith("development"), dataHomeLocations());
  ASSERT_TRUE(composed) << composed.error().describe();
  const auto& runtime = **composed;

  const fs::path application = dataHome_.path() / "Corvane Talvo";
  EXPECT_EQ(runtime.bindingStore()->fileURL(), application / "Windowing" / "thread-window-bindings-development-v1.json");
  EXPECT_EQ(runtime.workspaceProvisioner()->root(), application / "AgentWorkspaces");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].placement, CompanionPlacementPolicy(*CompanionPlacementConfiguration::make(
                                     390, {.top = 16, .right = 24, .bottom = 28, .left = 16}, 0, 320, 600, 480)));
  EXPECT_EQ(asked_[0].frameTolerance, 1.0);
  EXPECT_FALSE(runtime.activationController()->applicationShutdownIsInProgress());
  EXPECT_TRUE(fs::is_empty(dataHome_.path())) << "composing wrote before any companion opened";
}

TEST_F(CompanionApplicationRuntimeComposeTest, GivesEachRunACaptureScopeOfItsOwn) {
  const auto first = compose(bundleWith("production"), dataHomeLocations());
  const auto second = compose(bundleWith("production"), dataHomeLocations());
  ASSERT_TRUE(first && second);
  EXPECT_NE((*first)->captureScopeID(), (*second)->captureScopeID());
}

TEST_F(CompanionApplicationRuntimeComposeTest, ShutsDownTheClaimsOfItsOwnRegistry) {
  const auto composed = compose(bundleWith("production"), dataHomeLocations());
  ASSERT_TRUE(composed);
  const auto& runtime = *composed;
  using namespace companion_registry_samples;
  auto reserved = foundation::testing::futureOfAwaitable(
      io_.get_executor(), runtime->activationRegistry()->reserve(reservation(1, window(4201))));
  io_.run();
  io_.restart();
  ASSERT_TRUE(reserved.valid());
  const auto claim = reserved.get();
  ASSERT_TRUE(claim);

  auto items = foundation::testing::futureOfAwaitable(io_.get_executor(),
                                                       runtime->shutDown(clock_, std::chrono::seconds(1)));
  io_.run();

  EXPECT_EQ(items.get(), std::vector<CompanionApplicationShutdownItem>{CompanionApplicationShutdownItem::unresolved{*claim}});
  EXPECT_TRUE(runtime->activationController()->applicationShutdownIsInProgress());
}

}  // namespace
}  // namespace wayfern::companion_application_runtime_tests
