#pragma once
// The presentation coordinator among its collaborators on a test's io_context and virtual clock: the real
// execution gate, surface model, snapshot policy, placement policy, activation display resolver and a real
// observation controller over scripted sources; scripted fakes for the presenter, the target's operator,
// reader and activator, the focused-window and pointer sources and the managed display. The test drives
// the main loop by hand (`poll`, `advance`) and the coordinator's operations with `launch` and `run`. A
// table of cases makes one harness per case; a fixture derives from it.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>
#include <utility>

#include "app/companion/presentation/activation_display/testing/scripted_activation_display_desktop.hpp"
#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"
#include "app/companion/presentation/testing/arranged_managed_display.hpp"
#include "app/companion/presentation/testing/companion_observed_target.hpp"
#include "app/companion/presentation/testing/scripted_companion_presenter.hpp"
#include "app/companion/presentation/testing/scripted_companion_sources.hpp"
#include "app/companion/presentation/testing/scripted_target_work.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern::companion_presentation_testing {

class CompanionCoordinatorHarness {
 public:
  using Coordinator = CompanionPresentationCoordinator;
  using Failure = CompanionPresentationCoordinatorFailure;
  using Lifecycle = CompanionPresentationCoordinatorLifecycle;
  using State = CompanionPresentationState;
  using Task = CompanionCoordinatorTask;

  static constexpr WindowIdentity kTarget{4201, 5150};
  static constexpr std::int32_t kOtherProcess = 6000;

  CompanionCoordinatorHarness() = default;
  CompanionCoordinatorHarness(const CompanionCoordinatorHarness&) = delete;
  CompanionCoordinatorHarness& operator=(const CompanionCoordinatorHarness&) = delete;
  ~CompanionCoordinatorHarness() {
    coordinator.reset();
    io.poll();
  }

  // The coordinator over the collaborators as the test left them.
  Coordinator::Collaborators collaborators() {
    return {context,
            {target.controller, sources.focusedWindows, target.activation, sources.pointer},
            surface,
            CompanionSnapshotPresentationPolicy{},
            {managedDisplay, displays,
             std::make_shared<CompanionApplicationActivationDisplayResolver>(displays, displays, 0)},
            CompanionPlacementPolicy{CompanionPlacementConfiguration::applicationValues()},
            presenter,
            {targetWork.zurirevi, targetWork.mainWindowReader, targetWork.activator, targetWork.ownProcessID},
            gate,
            1.0,
            initialActivation};
  }
  void build() { coordinator = Coordinator::make(io.get_executor(), clock, collaborators()); }
  // Built and started: the coordinator runs and awaits the target's first revision.
  void start() {
    build();
    auto started = run(coordinator->start());
    ASSERT_TRUE(started.has_value()) << started.error().code();
    ASSERT_EQ(coordinator->lifecycle(), Lifecycle::running);
  }

  // Runs `operation` on the main loop until it can go no further; the test reads its future. A promise of
  // its own rather than `use_future`, which needs a default-constructible result.
  template <class T>
  std::future<T> launch(boost::asio::awaitable<T> operation) {
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    boost::asio::co_spawn(io, keep(std::move(operation), promise), [promise](std::exception_ptr error) {
      if (error) promise->set_exception(error);
    });
    io.poll();
    return future;
  }
  // Runs `operation` to its end, which must come without time passing.
  template <class T>
  T run(boost::asio::awaitable<T> operation) {
    auto future = launch(std::move(operation));
    EXPECT_TRUE(foundation::test_support::isReady(future)) << "the operation is still waiting";
    return future.get();
  }
  void poll() { io.poll(); }
  void advance(foundation::Clock::Duration by) {
    clock.advance(by, [this] { io.poll(); });
  }

  // The owner: installs a handler that records every request it is handed, and enables requests.
  void acceptTerminationRequests() {
    coordinator->setTerminationRequestHandler(
        [this](CompanionActivationID activation,
               CompanionCoordinatorTerminationRequest request) -> boost::asio::awaitable<void> {
          EXPECT_EQ(activation, context.activationID);
          terminationRequests.push_back(request);
          co_return;
        });
    run(coordinator->enableTerminationRequests());
  }

  // Why the gate was revoked; none while it still admits work.
  std::optional<CompanionAttachmentRevocationReason> gateRevocation() const {
    auto checked = gate->validateAuthorizedSnapshot(context.surfaceID, context.targetContextID(),
                                                    WindowSnapshotToken::of(target.controller->snapshot()));
    if (checked) return std::nullopt;
    const auto* revoked = std::get_if<CompanionAttachmentExecutionGateFailure::revoked>(&checked.error().value);
    if (!revoked) return std::nullopt;
    return revoked->reason;
  }
  // The failure the coordinator's presentation state shows; none unless it failed.
  std::optional<Failure> shownFailure() const {
    const auto* failed = std::get_if<State::failed>(&coordinator->presentationState().value);
    return failed ? std::optional<Failure>(failed->failure) : std::nullopt;
  }
  // Every task the coordinator holds, by kind.
  std::vector<Task> heldTasks() const {
    std::vector<Task> held;
    for (const Task kind : foundation::allCases<Task>()) {
      if (coordinator->hasTask(kind)) held.push_back(kind);
    }
    return held;
  }

  // The target's next snapshot, as the controller reduces it.
  void observe(const ObservedTargetFacts& facts = {}) {
    target.sendFacts(facts);
    io.poll();
  }

  template <class T>
  static boost::asio::awaitable<void> keep(boost::asio::awaitable<T> operation,
                                           std::shared_ptr<std::promise<T>> promise) {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(operation);
      promise->set_value();
    } else {
      promise->set_value(co_await std::move(operation));
    }
  }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  foundation::test_support::PollGuard guard{io.get_executor()};
  CompanionActivationContext context{CompanionActivationID{foundation::Uuid::random()}, SurfaceID::random(), kTarget};
  CompanionObservedTarget target{io.get_executor(), clock, kTarget, kTarget.processID};
  std::shared_ptr<CompanionAttachmentExecutionGate> gate =
      std::make_shared<CompanionAttachmentExecutionGate>(CompanionAttachmentExecutionScope{
          context.surfaceID, context.targetContextID(), target.controller->observationID(), kTarget});
  std::shared_ptr<CompanionSurfaceModel> surface = std::make_shared<CompanionSurfaceModel>(context.surfaceID);
  std::shared_ptr<ScriptedCompanionPresenter> presenter = std::make_shared<ScriptedCompanionPresenter>();
  struct TargetWorkFakes {
    std::shared_ptr<ScriptedTargetWindowOperator> zurirevi = std::make_shared<ScriptedTargetWindowOperator>();
    std::shared_ptr<ScriptedTargetMainWindowReader> mainWindowReader =
        std::make_shared<ScriptedTargetMainWindowReader>();
    std::shared_ptr<ScriptedTargetActivator> activator = std::make_shared<ScriptedTargetActivator>();
    // The application's own process as the coordinator is told it; the target is another's by default.
    std::int32_t ownProcessID = kOtherProcess + 1;
  } targetWork;
  struct SourceFakes {
    std::shared_ptr<ScriptedFocusedWindowSource> focusedWindows = std::make_shared<ScriptedFocusedWindowSource>();
    std::shared_ptr<ScriptedPointerInteractionSource> pointer = std::make_shared<ScriptedPointerInteractionSource>();
  } sources;
  std::shared_ptr<ArrangedManagedDisplay> managedDisplay = std::make_shared<ArrangedManagedDisplay>();
  std::shared_ptr<companion_activation_display_testing::ScriptedActivationDisplayDesktop> displays =
      std::make_shared<companion_activation_display_testing::ScriptedActivationDisplayDesktop>();
  CompanionInitialTargetActivationPolicy initialActivation =
      CompanionInitialTargetActivationPolicy::preserveCurrentActivity;
  std::shared_ptr<Coordinator> coordinator;
  // What the owner was handed, once `acceptTerminationRequests` installed it.
  std::vector<CompanionCoordinatorTerminationRequest> terminationRequests;
};

}  // namespace wayfern::companion_presentation_testing
