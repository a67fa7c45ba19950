#pragma once
// For the host composition's display tests: the live companion tests' desktop (Xvfb, openbox, the
// accessibility bus, the desktop target program) with the sources and desktop services every companion
// shares opened on it as the application opens them, the real activation registry and binding store, and
// per companion what the activation layer makes before it asks for a host.
#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/bindings/macos_thread_window_binding_store.hpp"
#include "app/companion/bindings/testing/application_binding_file.hpp"
#include "app/companion/fullscreen_tiles_x11/x11_fullscreen_tile_spaces.hpp"
#include "app/companion/host_composition/companion_host_composition.hpp"
#include "app/companion/host_composition/display_tests/companion_models.hpp"
#include "app/companion/host/testing/recording_preparation_relay.hpp"
#include "app/companion/host_composition/display_tests/counted_shared_sources.hpp"
#include "app/companion/presentation/live_tests/live_companion_desktop_fixture.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern::companion_host_composition_tests {

using namespace std::chrono_literals;
using wayfern::testing::ScreenFrame;
using Failure = CompanionHostCompositionFailure;

class HostCompositionDesktopTest : public companion_live_tests::LiveCompanionDesktopTest {
 protected:
  void SetUp() override {
    LiveCompanionDesktopTest::SetUp();
    if (HasFatalFailure()) return;
    auto tiles = X11FullscreenTileSpaces::open(suite_.session->displayName());
    ASSERT_TRUE(tiles) << tiles.error();
    tileSpaces_ = std::move(*tiles);
    const auto lanes = blockingAccessibilityCallLanes(*pool_);
    auto factory = MacOSWindowObservationControllerFactory::make(
        {io_.get_executor(), clock, *pool_, topology_, *client_, lanes, desktop_, desktop_, desktop_, desktop_, desktop_},
        50ms, 1s, 50ms);
    ASSERT_TRUE(factory);
    observationFactory = std::make_shared<CountedObservationFactory>(*factory);
    focusedWindows = std::make_shared<SubscribedFocusedWindows>(
        AXFocusedWindowDiscoverySource::make(io_.get_executor(), *client_, lanes));
    pointer = std::make_shared<SubscribedPointer>(MacOSPrimaryPointerInteractionSource::make(io_.get_executor(), desktop_));
    activations_ = NSWorkspaceApplicationActivationSource::make(io_.get_executor(), clock, desktop_, lanes());
    order_ = std::make_shared<CGWindowOrderQuery>(io_.get_executor(), lanes(), desktop_, clock);
  }

  // Every companion ends while the desktop services it uses still live: its coordinator's last tasks
  // run out on the main context, which drops the presenter, its panel and views with it.
  void TearDown() override {
    std::vector<std::weak_ptr<CompanionPresentationCoordinator>> coordinators;
    for (const auto& host : hosts) {
      coordinators.push_back(host->coordinator());
      if (host->lifecycle() == CompanionHostLifecycle::active) (void)run(host->stop());
    }
    hosts.clear();
    EXPECT_TRUE(runUntil(
        [&] {
          return std::all_of(coordinators.begin(), coordinators.end(), [](const auto& held) { return held.expired(); });
        },
        5s))
        << "a coordinator outlived its host";
    observationFactory.reset();
    focusedWindows.reset();
    pointer.reset();
    order_.reset();
    tileSpaces_.reset();
    LiveCompanionDesktopTest::TearDown();
  }

  // The sources as the companion composition root makes them, with the frame tolerance given.
  CompanionHostSharedSources sharedSources(double frameTolerance = 1.0) {
    return {topology_,
            observationFactory,
            focusedWindows,
            activations_,
            pointer,
            std::make_shared<CompanionApplicationActivationDisplayResolver>(order_, topology_, 0),
            order_,
            &panelServices_.committer,
            CompanionPlacementPolicy{CompanionPlacementConfiguration::applicationValues()},
            frameTolerance,
            relay};
  }
  CompanionHostDesktop desktopServices() {
    return {io_.get_executor(),
            &clock,
            io_.get_executor(),
            desktop_,
            access(),
            &panelServices_.registry,
            desktop_,
            {tileSpaces_.get(),
             [this](MacOSCompanionPanel& panel) {
               return std::shared_ptr<FullscreenTilePanel>(tileSpaces_->tilePanelFor(panel));
             },
             FullscreenTileOwnIdentity::ofThisProcess()}};
  }
  CompanionHostComposition composition(double frameTolerance = 1.0) {
    return CompanionHostComposition(sharedSources(frameTolerance), desktopServices());
  }

  CompanionModels models(WindowIdentity window, std::optional<ThreadID> thread = std::nullopt) {
    return modelsMaker_.make(window, std::move(thread));
  }
  // The claim of the models' activation as the activation controller reserves it in the registry.
  CompanionActivationClaim reserve(const CompanionModels& made) {
    const CompanionActivationReservation reservation{CompanionThreadAssociation::unbound{}, made.activationID,
                                                     made.window, made.surfaceID};
    auto claim = run(activationRegistry.reserve(reservation));
    EXPECT_TRUE(claim) << (claim ? "" : std::string(claim.error().code()));
    return claim.value_or(CompanionActivationClaim::reservedFor(reservation));
  }
  CompanionHostCompositionRequest request(const CompanionModels& made, CompanionActivationClaim claim) {
    return {std::move(claim),
            made.conversation,
            made.header,
            made.switchController,
            nullptr,
            nullptr,
            CompanionInitialTargetActivationPolicy::preserveCurrentActivity};
  }
  // Composed, kept for the test's end (which stops it when it is still active) and started.
  std::shared_ptr<CompanionHost> composeAndStart(CompanionHostComposition& composer, const CompanionModels& made) {
    auto host = composer.composeHost(request(made, reserve(made)));
    EXPECT_TRUE(host) << (host ? "" : std::string(host.error().code()));
    if (!host) return nullptr;
    hosts.push_back(*host);
    EXPECT_TRUE(run(activationRegistry.commitActive(made.activationID)));
    auto started = run((*host)->start());
    EXPECT_TRUE(started) << (started ? "" : std::string(started.error().code()));
    return *host;
  }

  // The claim of a closed companion leaves the registry, as the activation controller's cleanup takes it.
  void endClaim(const CompanionModels& made) {
    EXPECT_TRUE(run(
        activationRegistry.beginTermination(made.activationID, CompanionActivationTerminationReason::userClosed{})));
    EXPECT_TRUE(run(activationRegistry.markCleanupReady(made.activationID)));
    EXPECT_TRUE(run(activationRegistry.finishCleanup(made.activationID)));
  }
  // A window of nobody's, for compositions that start nothing; a new one each time, as the registry
  // holds each window for one claim.
  WindowIdentity unshownWindow() { return {4201 + unshownWindows_++, 5150}; }

  // The companion panels this process shows: the attached panels of the registry that are viewable.
  std::vector<std::uint32_t> shownPanels() {
    std::vector<std::uint32_t> panels;
    xcb_connection_t* connection = xcb_connect(suite_.session->displayName().c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (tree != nullptr) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int index = 0; index < xcb_query_tree_children_length(tree); ++index) {
        if (panelServices_.registry.kindOf(children[index]) == OwnedPanelKind::companion &&
            server().frameOf(children[index])) {
          panels.push_back(children[index]);
        }
      }
    }
    std::free(tree);
    xcb_disconnect(connection);
    return panels;
  }
  std::unique_ptr<X11FullscreenTileSpaces> tileSpaces_;
  std::shared_ptr<CGWindowOrderQuery> order_;
  foundation::testing::TemporaryDirectory dataHome_;
  MacOSThreadWindowBindingStore bindingStore_{
      io_.get_executor(), ThreadWindowBindingFile(testing::applicationBindingFileUnder(dataHome_.path()))};
  std::uint32_t unshownWindows_ = 0;

 public:
  CompanionActivationRegistry activationRegistry{io_.get_executor()};

 protected:
  CompanionModelsMaker modelsMaker_{io_.get_executor(), clock, activationRegistry, bindingStore_};

 public:
  std::shared_ptr<CountedObservationFactory> observationFactory;
  std::shared_ptr<SubscribedFocusedWindows> focusedWindows;
  std::shared_ptr<SubscribedPointer> pointer;
  std::shared_ptr<companion_host_testing::RecordingPreparationRelay> relay =
      std::make_shared<companion_host_testing::RecordingPreparationRelay>();
  std::vector<std::shared_ptr<CompanionHost>> hosts;
};

}  // namespace wayfern::companion_host_composition_tests
